#include "kestor/ui/dlg_msg.h"

#include "kestor/ui/art.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace Kestor {

wxIMPLEMENT_DYNAMIC_CLASS(CDlgMsg, wxDialog);

wxBEGIN_EVENT_TABLE(CDlgMsg, wxDialog) EVT_BUTTON(CDlgMsg::ID_BUTTON_OK, CDlgMsg::OnButton)
    EVT_BUTTON(CDlgMsg::ID_BUTTON_YES, CDlgMsg::OnButton) EVT_BUTTON(CDlgMsg::ID_BUTTON_NO, CDlgMsg::OnButton)
        EVT_BUTTON(CDlgMsg::ID_BUTTON_CANCEL, CDlgMsg::OnButton) EVT_CLOSE(CDlgMsg::OnClose)
            wxEND_EVENT_TABLE()

                namespace
{

    wxArtID IconArt(long style)
    {
        if (style & wxICON_EXCLAMATION)
            return wxART_WARNING;
        if (style & wxICON_HAND)
            return wxART_ERROR;
        if (style & wxICON_INFORMATION)
            return wxART_INFORMATION;
        if (style & wxICON_QUESTION)
            return wxART_QUESTION;
        return wxART_MISSING_IMAGE;
    }

} // namespace

CDlgMsg::CDlgMsg(wxWindow* parent, const wxString& message, const wxString& title, long style)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog"),
      m_style(style)
{
    const int border = Art::ScaleInt(10);
    const int width = Art::ScaleInt(350);

    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* content = new wxBoxSizer(wxHORIZONTAL);
    main->Add(content, 0, 0, 0);

    if (style & (wxICON_EXCLAMATION | wxICON_HAND | wxICON_INFORMATION | wxICON_QUESTION)) {
        const wxBitmap bitmap = wxArtProvider::GetBitmap(IconArt(style), wxART_MESSAGE_BOX);
        auto* icon =
            new wxStaticBitmap(this, wxID_ANY, bitmap, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
        content->Add(icon, 0, wxTOP | wxLEFT | wxRIGHT, 2 * border);
    }
    auto* text =
        new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxSize(width, -1), 0, "staticText");
    text->Wrap(width);
    content->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2 * border);

    if (!(m_style & (wxOK | wxYES_NO | wxCANCEL)))
        m_style |= wxOK;

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer(1);
    main->Add(row, 0, wxEXPAND, 0);
    auto addButton = [&](int index, int id, const wxString& label) {
        m_buttons[index] =
            new wxButton(this, id, label, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
        row->Add(m_buttons[index], 0, wxALL, border);
    };
    if (m_style & wxOK) {
        addButton(BUTTON_OK, ID_BUTTON_OK, "OK");
        SetAffirmativeId(ID_BUTTON_OK);
    }
    if (m_style & wxYES_NO) {
        addButton(BUTTON_YES, ID_BUTTON_YES, "Yes");
        addButton(BUTTON_NO, ID_BUTTON_NO, "No");
        SetAffirmativeId(ID_BUTTON_YES);
        SetEscapeId(ID_BUTTON_NO);
        m_buttons[(m_style & wxNO_DEFAULT) ? BUTTON_NO : BUTTON_YES]->SetFocus();
    }
    if (m_style & wxCANCEL) {
        addButton(BUTTON_CANCEL, ID_BUTTON_CANCEL, "Cancel");
        SetEscapeId(ID_BUTTON_CANCEL);
    }

    SetSizerAndFit(main);
    Centre(wxBOTH);
    Raise();
}

void CDlgMsg::SetButtonText(int index, const wxString& label)
{
    if (wxButton* button = GetButton(index))
        button->SetLabel(label);
}

wxButton* CDlgMsg::GetButton(int index) const
{
    return index >= 0 && index < BUTTON_COUNT ? m_buttons[index] : nullptr;
}

int CDlgMsg::GetCloseResult() const
{
    if (m_buttons[BUTTON_CANCEL])
        return wxID_CANCEL;
    if (m_buttons[BUTTON_YES] && m_buttons[BUTTON_NO])
        return wxID_NO;
    return wxID_OK;
}

void CDlgMsg::OnButton(wxCommandEvent& event)
{
    static const int results[] = {wxID_OK, wxID_YES, wxID_NO, wxID_CANCEL};
    const int index = event.GetId() - ID_BUTTON_OK;
    if (index >= 0 && index < BUTTON_COUNT)
        EndModal(results[index]);
}

void CDlgMsg::OnClose(wxCloseEvent&)
{
    EndModal(GetCloseResult());
}

} // namespace Kestor
