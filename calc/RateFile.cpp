#include "RateFile.h"

#include <istream>
#include <optional>
#include <streambuf>
#include <system_error>

#include "Errors.h"
#include "FileError.h"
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

// The system's reason for a failed file operation, as the system words it; a reason of the
// program's own is a text of the catalogue's.
Filling Reason(const std::error_code& code) {
    return {code.message(), code.category() == FileErrorCategory()};
}

}  // namespace

std::optional<double> ReadStoredRate(FileOperations& files) {
    try {
        std::optional<FoundFile> file;
        try {
            file.emplace(files, kRateFileName);
        } catch (const std::system_error& failure) {
            // A link of the user's own into a folder that is not there is no file yet: the save
            // creates it, or says why it cannot.
            if (failure.code() == std::errc::no_such_file_or_directory) return std::nullopt;
            throw;
        }
        switch (file->Found().kind) {
            case EntryKind::Missing:
                return std::nullopt;
            case EntryKind::Regular:
                break;
            case EntryKind::Directory:
                throw std::system_error(std::make_error_code(std::errc::is_a_directory));
            default:
                throw std::system_error(FileError::NotRegularFile);
        }
        // From here a missing name is no "no file": the look found one, so what is there now is
        // not known, and the file it was must not be taken for one that was never written.
        FileBytes bytes(files,
                        files.OpenRegular(file->Folder(), file->Name(), /*forUpdate=*/false));
        std::istream in(&bytes);
        const std::optional<double> rate = ReadRate(in);
        bytes.ThrowIfFailed();
        return rate;
    } catch (const std::system_error& failure) {
        throw EInOutError(Translatable("The VAT rate could not be read from %1: %2."),
                          {{kRateFileName}, Reason(failure.code())});
    }
}

std::optional<EInOutError> LoadRate(Calculator& calculator, FileOperations& files) {
    std::optional<double> rate;
    try {
        rate = ReadStoredRate(files);
    } catch (const EInOutError& failure) {
        return failure;
    }
    if (rate) calculator.SetVatRate(*rate);
    return std::nullopt;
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
            throw EInOutError(Translatable("The VAT rate was saved to %1, but %2."),
                              {{kRateFileName}, Reason(failure.code())});
        }
        throw EInOutError(Translatable("The VAT rate could not be saved to %1: %2."),
                          {{kRateFileName}, Reason(failure.code())});
    }
}

}  // namespace corvalin
