/*
 * Keeps one program-wide prompt pointer and hands out the installed prompt, or a fallback that
 * answers as a closed window when none is set.
 */
#include "kestor/filemanager/prompt.h"

#include <wx/defs.h>

namespace Kestor::FileManager::Util {

namespace {

// Answers every question as a closed window would.
class CClosedPrompt : public IPrompt {
public:
    int ShowMessage(const wxString&, const wxString&, long style) override { return ClosedAnswer(style); }
    bool ChooseFiles(const SFileChoice&, wxArrayString&) override { return false; }
};

IPrompt* g_prompt = nullptr;

} // namespace

int ClosedAnswer(long style)
{
    // The order decides: wxYES_NO with wxCANCEL gives wxID_CANCEL, wxYES_NO alone gives wxID_NO.
    if (style & wxCANCEL)
        return wxID_CANCEL;
    if (style & wxNO)
        return wxID_NO;
    return wxID_OK;
}

void SetPrompt(IPrompt* prompt)
{
    g_prompt = prompt;
}

IPrompt& GetPrompt()
{
    static CClosedPrompt closed;
    return g_prompt ? *g_prompt : closed;
}

} // namespace Kestor::FileManager::Util
