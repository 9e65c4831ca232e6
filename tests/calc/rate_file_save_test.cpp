// Saving the rate box's rate to "Vat.dat": the bytes written, what the box gives, a box that holds
// no rate, and the working directory as the one place of the file.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "NumberToText.h"
#include "rate_file_fixture.h"

namespace corvalin {
namespace {

using namespace testing_support;

using RateFileSave = RateFileTest;

// The bytes of each saved rate are in the format table of rate_text_test.cpp.
TEST_F(RateFileSave, SavesTheRateAndACrLfAndNothingElse) {
    // The longer rate is saved first on purpose. If the second save only wrote over the start of
    // the file, "0\r\n" on top of "17.5\r\n" would leave "0\r\n5\r\n", and the comparison of the
    // whole content would fail.
    TypeRate("17.5");
    SaveRate(calculator_, files_);
    EXPECT_EQ(ReadBytes(kRateFileName), std::string("\x31\x37\x2E\x35\x0D\x0A"));
    TypeRate("0");
    SaveRate(calculator_, files_);
    EXPECT_EQ(ReadBytes(kRateFileName), std::string("\x30\x0D\x0A"));
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
}

TEST_F(RateFileSave, WithNoFileTheBoxShowsZeroAndASaveOfItWritesZero) {
    LoadRate(calculator_, files_);
    // The save reads the box, and an empty box makes it throw, so the zero rate has to be put into
    // the box as text first.
    calculator_.Assign(Box::VatRate, NumberToText(calculator_.VatRate()));  // what the window does
    EXPECT_EQ(calculator_.Text(Box::VatRate), "0");
    SaveRate(calculator_, files_);
    EXPECT_EQ(ReadBytes(kRateFileName), "0\r\n");
}

TEST_F(RateFileSave, ASaveAfterAFailedReadWritesTheFileAfresh) {
    // Each of these must load as no rate: no leading number, an exponent without digits, a 0x1A
    // before the digits, or a value outside the double range (about 1.8e308 either way). The 0x1A
    // literal is split because a hex escape would otherwise take the digits after it as its own.
    for (const std::string bytes : {"abc", "", "5e",
                                    "\x1A"
                                    "17.5",
                                    "1e400\r\n", "-1e99999\r\n", "-2e308\r\n"}) {
        WriteBytes(kRateFileName, bytes);
        // A new calculator for each content starts at rate 0, so nothing from an earlier round can
        // pass for the result of this load.
        Calculator calculator([](const std::exception&) {});
        LoadRate(calculator, files_);
        EXPECT_EQ(calculator.VatRate(), 0) << bytes;
        calculator.Assign(Box::VatRate, NumberToText(calculator.VatRate()));
        SaveRate(calculator, files_);
        EXPECT_EQ(ReadBytes(kRateFileName), "0\r\n") << bytes;
    }
}

TEST_F(RateFileSave, TheSaveTakesTheRateFromTheBox) {
    TypeRate("17.5");
    // Box and rate now disagree, 17.5 against 3. The save must parse the box, and it also stores
    // the parsed value as the rate, which the first check below shows.
    calculator_.SetVatRate(3);
    SaveRate(calculator_, files_);
    EXPECT_EQ(calculator_.VatRate(), 17.5);
    EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
}

TEST_F(RateFileSave, TheBoxIsReadWithTheLocaleSeparatorAndTheFileKeepsThePoint) {
    calculator_.SetDecimalSeparator(',');
    TypeRate("17,5");
    SaveRate(calculator_, files_);
    EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
}

// A rate comes back after a restart as the very double it was, shown as it was typed.
TEST_F(RateFileSave, ARateComesBackAfterARestartAsItWas) {
    for (const std::string typed : {"20.1234567", "12.3456789", "1234567", "15.6", "0.1"}) {
        TypeRate(typed);
        SaveRate(calculator_, files_);
        Calculator restarted([](const std::exception&) {});
        LoadRate(restarted, files_);
        // The comparison is exact, with no tolerance: a rate that went through a float or was
        // written with too few digits would come back as a neighbouring value and fail here.
        EXPECT_EQ(restarted.VatRate(), calculator_.VatRate()) << typed;
        EXPECT_EQ(NumberToText(restarted.VatRate()), typed);
    }
}

// An empty or sign-only box fails before the file is touched; the message is TextToNumber's.
TEST_F(RateFileSave, ABoxThatIsNoNumberFailsBeforeTheFileIsTouched) {
    for (const bool hadFile : {true, false}) {
        for (const std::string typed : {"", "-", "+"}) {
            // Removing a name that does not exist is no error, so this also works in the first
            // round.
            fs::remove(kRateFileName);
            if (hadFile) WriteBytes(kRateFileName, "20\r\n");
            Calculator calculator([](const std::exception&) {});
            calculator.UserEdit(Box::VatRate, typed);
            // Set after the edit, which may change the rate itself. If the marker is still there
            // afterwards, the failed save did not assign a rate.
            calculator.SetVatRate(kUntouched);
            try {
                SaveRate(calculator, files_);
                ADD_FAILURE() << '"' << typed << "\" was saved";
            } catch (const EConvertError& failure) {
                EXPECT_EQ(std::string(failure.what()),
                          "'" + typed + "' is not a valid floating point value");
            }
            EXPECT_EQ(calculator.VatRate(), kUntouched);
            if (hadFile) {
                ExpectOnlyTheOldFile();
            } else {
                EXPECT_TRUE(Entries(directory_.Path()).empty());
            }
        }
    }
}

TEST_F(RateFileSave, ARateBeyondTheDoubleRangeFailsBeforeTheFileIsTouched) {
    WriteBytes(kRateFileName, "20\r\n");
    TypeRate("1e400");
    // Makes sure the box kept the text whole; otherwise the overflow expected below would not be
    // tested.
    ASSERT_EQ(calculator_.Text(Box::VatRate), "1e400");
    EXPECT_THROW(SaveRate(calculator_, files_), EOverflow);
    ExpectOnlyTheOldFile();
}

TEST_F(RateFileSave, LoadAndSaveUseTheWorkingDirectoryAndNothingElse) {
    // The directory the test was started from may hold a rate file of its own, so its state is
    // recorded here and compared at the end.
    const fs::path started = directory_.Previous() / kRateFileName;
    const bool startedHadFile = fs::exists(started);
    const std::string startedBytes = startedHadFile ? ReadBytes(started) : "";

    WriteBytes(kRateFileName, "20\r\n");
    fs::create_directory("other");
    WriteBytes("other/Vat.dat", "5\r\n");

    LoadRate(calculator_, files_);
    EXPECT_EQ(calculator_.VatRate(), 20);
    TypeRate("17.5");
    SaveRate(calculator_, files_);
    EXPECT_EQ(ReadBytes(directory_.Path() / kRateFileName), "17.5\r\n");
    EXPECT_EQ(ReadBytes(directory_.Path() / "other" / kRateFileName), "5\r\n");

    // The same file operations object is used on both sides of this change. Had it kept the first
    // directory, the next load would give 17.5 and not 5.
    fs::current_path("other");
    LoadRate(calculator_, files_);
    EXPECT_EQ(calculator_.VatRate(), 5);
    TypeRate("7.5");
    SaveRate(calculator_, files_);
    EXPECT_EQ(ReadBytes(directory_.Path() / "other" / kRateFileName), "7.5\r\n");
    EXPECT_EQ(ReadBytes(directory_.Path() / kRateFileName), "17.5\r\n");
    EXPECT_EQ(Entries(directory_.Path() / "other"), std::vector<std::string>{kRateFileName});
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Entries(directory_.Path()), (std::vector<std::string>{kRateFileName, "other"}));

    EXPECT_EQ(fs::exists(started), startedHadFile);
    if (startedHadFile) {
        EXPECT_EQ(ReadBytes(started), startedBytes);
    }
}

TEST(TemporaryWorkingDirectory, RestoresTheWorkingDirectoryAndRemovesEvenReadOnlyParts) {
    const fs::path before = fs::current_path();
    fs::path inside;
    {
        TemporaryWorkingDirectory directory;
        inside = fs::current_path();
        EXPECT_EQ(inside, directory.Path());
        fs::create_directory("locked");
        WriteBytes("locked/file", "x");
        // The inner directory is filled before it loses its write permission, and the outer one is
        // locked last. An ordinary user cannot delete entries from either until the write
        // permission is given back.
        fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
        fs::permissions(inside, fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(inside));
}

}  // namespace
}  // namespace corvalin
