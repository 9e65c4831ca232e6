#pragma once

#include <optional>

#include "Calculator.h"
#include "Errors.h"
#include "RateText.h"
#include "ReplaceFile.h"

// The VAT rate file, "Vat.dat": the one setting kept between runs, loaded and saved (its bytes are
// RateText's).
namespace corvalin {

// Opened by this bare name, so it lives in the process's current working directory.
inline constexpr const char* kRateFileName = "Vat.dat";

// The rate "Vat.dat" in the current working directory holds now, without touching the calculator:
// nothing when there is no file, or one that holds no number. A file that is there but could not be
// read throws EInOutError("The VAT rate could not be read from Vat.dat: <the reason>."): its rate
// is unknown, so it must not be replaced unless the user sets one. So is anything but a regular
// file (a pipe or a device is not even opened, so the start never waits on one), a symbolic link
// that belongs to another user (only the user's own links are followed, see FoundFile), a name
// that is gone by the time the file it was found to be is opened (something took it away or put
// another file in its place just then: what is there is unknown, not missing), and bytes in an
// encoding that ReadRate does not read (RateTextError).
std::optional<double> ReadStoredRate(FileOperations& files);

// ReadStoredRate into calculator.SetVatRate(). No file, or one that holds no number, leaves the
// rate as it was, silently. A file that could not be read leaves it as it was too, and its failure
// is returned, not thrown: the window opens all the same. Through the given file operations (a test
// watches or fails them there).
std::optional<EInOutError> LoadRate(Calculator& calculator, FileOperations& files);

// VatRate = TextToNumber(rate box text, calculator.DecimalSeparator()) (throws EConvertError before
// touching the file), then replaces "Vat.dat" whole (ReplaceFile). A save that fails leaves the old
// file byte for byte and throws EInOutError("The VAT rate could not be saved to Vat.dat: <the
// system's reason>."). Where the file holds the new rate but something after the rename failed
// (the folder's flush to the disk, the removal of the old file), it throws EInOutError("The VAT
// rate was saved to Vat.dat, but <what failed>.").
void SaveRate(Calculator& calculator, FileOperations& files);

}  // namespace corvalin
