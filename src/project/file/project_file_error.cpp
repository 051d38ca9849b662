/*
 * Turns result codes into user texts by indexing one table with the code's number, and sorts file
 * versions into readable, obsolete beta and unsupported.
 */
#include "project/file/project_file_error.h"

namespace Project {

namespace {

struct SErrorTexts {
    const wchar_t* text;
    const wchar_t* advice;
};

constexpr const wchar_t* kRangeAdvice =
    L"Please make sure that the data values in the project file are valid, and try again";

// The position is the code: entry 4 holds the texts of kParseError. A new code needs its entry at
// the index equal to its value, or later codes show the wrong texts.
constexpr SErrorTexts kTexts[] = {
    {L"Success", L"Be happy"},
    {L"File does exist", L"Please choose another file name or delete the old file, and try again"},
    {L"File does not exist", L"Please check if file has been moved or renamed, and try again"},
    {L"Unable to open file", L"Please make sure that you have permissions to access the file, and try again"},
    {L"File parse error", L"Please make sure that this is a valid project file, and try again"},
    {L"File write error",
     L"Please make sure that you have sufficient permissions and diskspace, and try again"},
    {L"Unsupported file format", L"Please make sure that you are opening the correct file, and try again"},
    {L"Unsupported file version", L"Please make sure that you are using the correct version, and try again"},
    {L"Parameter out of range", kRangeAdvice},
    {L"Unknown or invalid parameter", kRangeAdvice},
    {L"Obsolete beta project version",
     L"This project file version is an obsolete beta version, and not supported anymore. Sorry. (^-^)"},
};

// Taken from the table, so the bounds tests below follow its length: 11 entries accept codes 0 to
// 10.
constexpr int32_t kTextCount = static_cast<int32_t>(sizeof(kTexts) / sizeof(kTexts[0]));

// Appends the number in decimal, so code 11 gives "Undefined error: 11".
wxString UndefinedText(int32_t code)
{
    return wxString(L"Undefined error: ") << code;
}

} // namespace

wxString ProjectFileErrorText(ProjectFileError code)
{
    const auto n = static_cast<int32_t>(code);
    // The signed number lets the first test stop negative codes before they index the table.
    return n >= 0 && n < kTextCount ? wxString(kTexts[n].text) : UndefinedText(n);
}

wxString ProjectFileErrorAdvice(ProjectFileError code)
{
    const auto n = static_cast<int32_t>(code);
    return n >= 0 && n < kTextCount ? wxString(kTexts[n].advice) : UndefinedText(n);
}

ProjectFileError CheckProjectFileVersion(int32_t version)
{
    if (version < kOldestProjectFileVersion || version > kProjectFileVersion)
        return ProjectFileError::kUnsupportedVersion;
    // Both ends are included: 37 and 49 pass, while 38 and 48 are refused although they lie within
    // 12 to 54.
    if (version >= kFirstObsoleteBetaVersion && version <= kLastObsoleteBetaVersion)
        return ProjectFileError::kObsoleteBeta;
    return ProjectFileError::kSuccess;
}

} // namespace Project
