// The system's texts for the statuses that the component model here can produce, worded as
// the platform's English system texts, each ending in CR LF.
#include <string_view>

#include "platform/status_text.h"

namespace torvel {
namespace {

// Turns a status code into its message by a linear search of a constant table of code and text
// pairs. The table is the only data involved and never changes, so calls need no set-up, order or
// locking.
struct StatusText {
    HRESULT status;
    // Views a string literal, which lives as long as the program, so the table owns no memory.
    std::u16string_view text;
};

// Win32 errors are stored in their HRESULT form: ERROR_FILE_NOT_FOUND, 2, is listed as 0x80070002,
// so a bare 2 finds nothing. If a status were listed twice, the first entry would win.
constexpr StatusText kTexts[] = {
    {S_OK, u"The operation completed successfully.\r\n"},
    {E_NOTIMPL, u"Not implemented\r\n"},
    {E_NOINTERFACE, u"No such interface supported\r\n"},
    {E_POINTER, u"Invalid pointer\r\n"},
    {E_ABORT, u"Operation aborted\r\n"},
    {E_FAIL, u"Unspecified error\r\n"},
    {E_UNEXPECTED, u"Catastrophic failure\r\n"},
    {E_ACCESSDENIED, u"Access is denied.\r\n"},
    {E_HANDLE, u"The handle is invalid.\r\n"},
    {E_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation.\r\n"},
    {E_INVALIDARG, u"The parameter is incorrect.\r\n"},
    {DISP_E_TYPEMISMATCH, u"Type mismatch.\r\n"},
    {DISP_E_BADVARTYPE, u"Bad variable type.\r\n"},
    {DISP_E_BADINDEX, u"Invalid index.\r\n"},
    {DISP_E_ARRAYISLOCKED, u"Memory is locked.\r\n"},
    {CLASS_E_NOAGGREGATION, u"Class does not support aggregation (or class object is remote)\r\n"},
    {CLASS_E_CLASSNOTAVAILABLE, u"ClassFactory cannot supply requested class\r\n"},
    {REGDB_E_CLASSNOTREG, u"Class not registered\r\n"},
    {CO_E_NOTINITIALIZED, u"CoInitialize has not been called.\r\n"},
    {CO_E_DLLNOTFOUND, u"DLL for class not found\r\n"},
    {CO_E_ERRORINDLL, u"Error in the DLL\r\n"},
    {CO_E_OBJNOTREG, u"Object is not registered\r\n"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), u"The system cannot find the file specified.\r\n"},
    {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), u"The specified module could not be found.\r\n"},
    {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), u"The specified procedure could not be found.\r\n"},
    {HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT), u"%1 is not a valid Win32 application.\r\n"},
};

}  // namespace

// Returns a copy that the caller owns. The text comes back exactly as stored: CR LF stays on the
// end and a "%1" is not filled in.
std::u16string SystemStatusText(HRESULT status) {
    for (const auto& entry : kTexts) {
        // The whole value must match, not just success or failure: S_FALSE, 1, does not get the
        // text of S_OK.
        if (entry.status == status)
            return std::u16string(entry.text);
    }
    // No listed text is empty, so an empty result always means an unlisted status.
    return {};
}

}  // namespace torvel
