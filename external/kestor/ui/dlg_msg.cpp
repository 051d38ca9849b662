#include "kestor/ui/dlg_msg.h"

#include "kestor/ui/art.h"

#include <wx/arrstr.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <vector>

namespace Kestor {

wxIMPLEMENT_DYNAMIC_CLASS(CDlgMsg, wxDialog);

wxBEGIN_EVENT_TABLE(CDlgMsg, wxDialog) EVT_BUTTON(CDlgMsg::ID_BUTTON_OK, CDlgMsg::OnButton)
    EVT_BUTTON(CDlgMsg::ID_BUTTON_YES, CDlgMsg::OnButton) EVT_BUTTON(CDlgMsg::ID_BUTTON_NO, CDlgMsg::OnButton)
        EVT_BUTTON(CDlgMsg::ID_BUTTON_CANCEL, CDlgMsg::OnButton) EVT_CLOSE(CDlgMsg::OnClose)
            wxEND_EVENT_TABLE()

                namespace
{

    // A part of a message: lines of plain text, or lines that tab characters
    // divide into cells, laid out as columns.
    struct SBlock {
        bool columns = false;
        std::vector<std::vector<wxString>> rows; // the cells of each line
    };

    bool IsBlank(const wxString& line)
    {
        return line.find_first_not_of(' ') == wxString::npos;
    }

    // The cells of a line: a run of tabs ends a cell; the blanks beside the
    // tabs go, the column gap stands for them.
    std::vector<wxString> Cells(const wxString& line)
    {
        std::vector<wxString> cells;
        wxString cell;
        for (std::size_t i = 0; i < line.length(); ++i) {
            if (line[i] != '\t') {
                cell += line[i];
                continue;
            }
            while (i + 1 < line.length() && line[i + 1] == '\t')
                ++i;
            cells.push_back(cell.Trim(true));
            cell.clear();
            while (i + 1 < line.length() && line[i + 1] == ' ')
                ++i;
        }
        cells.push_back(cell);
        return cells;
    }

    // Plain lines make one block; a run of lines with tabs, with the empty
    // lines among and around them, makes a block of columns.
    std::vector<SBlock> SplitMessage(const wxString& message)
    {
        std::vector<wxString> lines;
        wxString rest = message;
        for (;;) {
            const std::size_t end = rest.find('\n');
            lines.push_back(rest.substr(0, end));
            if (end == wxString::npos)
                break;
            rest = rest.substr(end + 1);
        }
        // The box's border stands for empty lines at the end.
        while (lines.size() > 1 && IsBlank(lines.back()))
            lines.pop_back();
        const auto tabbed = [&](std::size_t line) { return lines[line].Contains("\t"); };
        const auto blank = [&](std::size_t line) { return IsBlank(lines[line]); };
        std::vector<SBlock> blocks;
        std::size_t i = 0;
        while (i < lines.size()) {
            SBlock block;
            std::size_t end = i;
            while (end < lines.size() && (blank(end) || tabbed(end))) {
                block.columns = block.columns || tabbed(end);
                ++end;
            }
            if (!block.columns) {
                // Plain lines, up to the empty lines before the next tabbed one.
                end = i;
                while (end < lines.size() && !tabbed(end)) {
                    std::size_t next = end + 1;
                    if (blank(end)) {
                        while (next < lines.size() && blank(next))
                            ++next;
                        if (next < lines.size() && tabbed(next))
                            break;
                    }
                    end = next;
                }
            }
            for (std::size_t line = i; line < end; ++line)
                block.rows.push_back(block.columns ? Cells(lines[line]) : std::vector<wxString>{lines[line]});
            blocks.push_back(std::move(block));
            i = end;
        }
        return blocks;
    }

    // The longest start of the text, one character at least, that is no
    // wider than the width.
    std::size_t FittingLength(const wxWindow& window, const wxString& text, int width)
    {
        std::size_t fits = 1;
        std::size_t tooLong = text.length();
        while (tooLong - fits > 1) {
            const std::size_t middle = fits + (tooLong - fits) / 2;
            if (window.GetTextExtent(text.Left(middle)).x <= width)
                fits = middle;
            else
                tooLong = middle;
        }
        return fits;
    }

    // The text with a line break wherever a line, in the window's font, would
    // be wider than the width: at the last blank that keeps it within, and
    // inside a word that is wider on its own (a long path: after its last
    // separator that fits, else where it has to). The toolkit then wraps
    // nothing more, so the label's height holds every line.
    wxString WrapToWidth(const wxWindow& window, const wxString& text, int width)
    {
        auto fits = [&](const wxString& line) { return window.GetTextExtent(line).x <= width; };
        wxString wrapped;
        const wxArrayString lines = wxSplit(text, '\n', '\0');
        for (std::size_t l = 0; l < lines.size(); ++l) {
            if (l > 0)
                wrapped += '\n';
            const wxArrayString words = wxSplit(lines[l], ' ', '\0');
            wxString line;
            for (std::size_t w = 0; w < words.size(); ++w) {
                if (w > 0 && fits(line + ' ' + words[w])) {
                    line += ' ' + words[w];
                    continue;
                }
                if (w > 0)
                    wrapped += line + '\n';
                line = words[w];
                while (!fits(line)) {
                    std::size_t cut = FittingLength(window, line, width);
                    const std::size_t separator = line.rfind('/', cut - 1);
                    if (separator != wxString::npos && separator > 0)
                        cut = separator + 1;
                    wrapped += line.Left(cut) + '\n';
                    line = line.Mid(cut);
                }
            }
            wrapped += line;
        }
        return wrapped;
    }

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
      m_style(style), m_message(message)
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
    content->Add(MakeText(message, width), 0, wxALIGN_CENTER_VERTICAL | wxALL, 2 * border);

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

wxSizer* CDlgMsg::MakeText(const wxString& message, int width)
{
    auto* text = new wxBoxSizer(wxVERTICAL);
    auto label = [this](const wxString& line, const wxSize& size = wxDefaultSize) {
        return new wxStaticText(this, wxID_ANY, line, wxDefaultPosition, size, 0, "staticText");
    };
    if (!message.Contains("\t")) {
        wxStaticText* plain = label(message, wxSize(width, -1));
        plain->SetLabel(WrapToWidth(*plain, plain->GetLabel(), width));
        text->Add(plain);
        return text;
    }
    // Tab characters line up columns, as they would at the tab stops of a
    // fixed font: each column starts where the widest cell before it ends,
    // measured in the dialog's font, plus a gap.
    for (const SBlock& block : SplitMessage(message)) {
        if (!block.columns) {
            wxString lines = block.rows.front().front();
            for (std::size_t row = 1; row < block.rows.size(); ++row)
                lines += "\n" + block.rows[row].front();
            wxStaticText* plain = label(lines);
            plain->SetLabel(WrapToWidth(*plain, plain->GetLabel(), width));
            text->Add(plain);
            continue;
        }
        std::size_t columns = 0;
        for (const std::vector<wxString>& row : block.rows)
            columns = std::max(columns, row.size());
        auto* grid = new wxFlexGridSizer(static_cast<int>(columns), 0, Art::ScaleInt(24));
        for (const std::vector<wxString>& row : block.rows) {
            for (std::size_t column = 0; column < columns; ++column) {
                if (column < row.size() && !(row.size() == 1 && IsBlank(row.front())))
                    grid->Add(label(row[column]));
                else
                    grid->Add(0, column == 0 ? GetCharHeight() : 0);
            }
        }
        text->Add(grid);
    }
    return text;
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
