#include "RateFile.h"

#include <istream>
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

  protected:
    int_type underflow() override {
        const std::size_t count = files_.Read(file_, piece_, sizeof piece_);
        if (count == 0) return traits_type::eof();
        setg(piece_, piece_, piece_ + count);
        return traits_type::to_int_type(piece_[0]);
    }

  private:
    FileOperations& files_;
    int file_;
    char piece_[4096];
};

}  // namespace

void LoadRate(Calculator& calculator) {
    FileOperations files;
    LoadRate(calculator, files);
}

void LoadRate(Calculator& calculator, FileOperations& files) {
    std::optional<double> rate;
    try {
        const FoundFile file(files, kRateFileName);
        if (file.Found().kind != EntryKind::Regular) return;
        FileBytes bytes(files, files.OpenRegular(file.Folder(), file.Name(), /*forUpdate=*/false));
        std::istream in(&bytes);
        rate = ReadRate(in);
    } catch (const std::system_error&) {
        // A file that cannot be read is no rate file.
        return;
    }
    if (rate) calculator.SetVatRate(*rate);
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
        throw EInOutError(std::string("The VAT rate could not be saved to ") + kRateFileName +
                          ": " + failure.code().message() + ".");
    }
}

}  // namespace corvalin
