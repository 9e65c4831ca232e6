#include "RateFile.h"

#include <istream>
#include <optional>
#include <streambuf>
#include <system_error>

#include "Errors.h"
#include "TextToNumber.h"

namespace corvalin {
namespace {

// An open file's bytes as a stream, closed with it, a piece at a time, through the file operations.
class FileBytes : public std::streambuf {
  public:
    FileBytes(FileOperations& files, int file) noexcept : files_(files), file_(file) {}
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes() override {
        try {
            files_.Close(file_);
        } catch (const std::system_error&) {
            // Only read from; nothing is lost.
        }
    }

    // The read's failure, which the stream's reading takes for the end of the data.
    void ThrowIfFailed() const {
        if (failure_) throw std::system_error(*failure_);
    }

  protected:
    int_type underflow() override {
        std::size_t count = 0;
        try {
            count = files_.Read(file_, piece_, sizeof piece_);
        } catch (const std::system_error& failure) {
            failure_ = failure.code();
            throw;
        }
        if (count == 0) return traits_type::eof();
        setg(piece_, piece_, piece_ + count);
        return traits_type::to_int_type(piece_[0]);
    }

  private:
    FileOperations& files_;
    int file_;
    std::optional<std::error_code> failure_;
    char piece_[4096];
};

}  // namespace

std::optional<EInOutError> LoadRate(Calculator& calculator) {
    FileOperations files;
    return LoadRate(calculator, files);
}

std::optional<EInOutError> LoadRate(Calculator& calculator, FileOperations& files) {
    std::optional<double> rate;
    try {
        const FoundFile file(files, kRateFileName);
        switch (file.Found().kind) {
            case EntryKind::Missing:
                return std::nullopt;
            case EntryKind::Regular:
                break;
            case EntryKind::Directory:
                throw std::system_error(std::make_error_code(std::errc::is_a_directory));
            default:
                throw std::system_error(FileError::NotRegularFile);
        }
        FileBytes bytes(files, files.OpenRegular(file.Folder(), file.Name(), /*forUpdate=*/false));
        std::istream in(&bytes);
        rate = ReadRate(in);
        bytes.ThrowIfFailed();
    } catch (const std::system_error& failure) {
        // A link of the user's own that leads nowhere is no file yet: the save creates it.
        if (failure.code() == std::errc::no_such_file_or_directory) return std::nullopt;
        return EInOutError(std::string("The VAT rate could not be read from ") + kRateFileName +
                           ": " + failure.code().message() + ".");
    }
    if (rate) calculator.SetVatRate(*rate);
    return std::nullopt;
}

void SaveRate(Calculator& calculator) {
    FileOperations files;
    SaveRate(calculator, files);
}

void SaveRate(Calculator& calculator, FileOperations& files) {
    const double rate = TextToNumber(calculator.Text(Box::VatRate), calculator.DecimalSeparator());
    calculator.SetVatRate(rate);
    try {
        ReplaceFile(files, kRateFileName, FormatRate(rate));
    } catch (const std::system_error& failure) {
        // The new file has the name already: the rate is saved, and the user is told what is
        // still wrong rather than that it failed.
        if (failure.code() == FileError::SavedNotFlushed ||
            failure.code() == FileError::OldFileLeft) {
            throw EInOutError(std::string("The VAT rate was saved to ") + kRateFileName + ", but " +
                              failure.code().message() + ".");
        }
        throw EInOutError(std::string("The VAT rate could not be saved to ") + kRateFileName +
                          ": " + failure.code().message() + ".");
    }
}

}  // namespace corvalin
