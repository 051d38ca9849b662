// What the librarian views draw, as a ratio of the 16.7 ms of one frame at
// 60 Hz (frame_ratio below 1: it fits a frame): the usage bar (350 by 8,
// composed in a bitmap as its paint does) and circle (29 by 29, anti-aliased),
// and a file list refilled with a bank of 1024 locations in organize mode
// (600 files among free locations), sorted by name, followed by the texts of
// the 40 rows a screen shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/dcgraph.h>
#include <wx/frame.h>

#include "kestor/filemanagerview/file_list_ctrl.h"
#include "kestor/filemanagerview/usage_widgets.h"
#include "wx_gui_bench_support.h"

namespace {

using namespace Kestor::FileManager::View;
using Kestor::FileManager::SFileLocation;

constexpr double kFrameSeconds = 1.0 / 60.0;

// The panel's side of the list, with fixed answers.
class COwner : public IFileListCtrl {
public:
    wxDragResult OnDropFiles(const SFileLocation&, const wxFileDataObject&, wxDragResult) override { return wxDragNone; }
    wxDragResult OnDropItems(const SFileLocation&, const IDListDataObject&, wxDragResult) override { return wxDragNone; }
    std::int32_t GetPartitionIndex() const override { return 1; }
    wxString GetPartitionName() const override { return "Samp Lib"; }
    std::uint32_t GetCurrentBank() const override { return 0; }
    wxString GetBankName(std::int32_t) const override { return "Piano"; }
    bool IsAllBanks() const override { return false; }
    bool HasSingleBank() const override { return false; }
    void ShowStatus(const wxString&) override {}
    std::uint32_t GetAllocatedSize(std::uint32_t size) const override { return (size + 4095) / 4096 * 4096; }
    wxString GetDependencyInfo(const CItem&, std::int32_t& count) override
    {
        count = 0;
        return wxString();
    }
    wxString GetUsageInfo(const CItem&, std::int32_t& count) override
    {
        count = 0;
        return wxString();
    }
    Kestor::FileManager::ICommandEx* GetCommandEx() const override { return nullptr; }
};

void Report(benchmark::State& state, double seconds)
{
    state.counters["frame_ratio"] =
        benchmark::Counter(seconds / kFrameSeconds / static_cast<double>(state.iterations()));
}

template <class Widget> void Draw(benchmark::State& state, wxSize size, bool graphics)
{
    VeskBench::StartGuiBench("bench_librarian_views");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "usage");
    Widget widget(frame, wxID_ANY, wxDefaultPosition, size, 0);
    widget.SetValues(52.5, 10.0, 37.5);
    wxBitmap bitmap(size.x, size.y, 24);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            wxMemoryDC memory(bitmap);
            if (graphics) {
                wxGCDC dc(memory);
                widget.Draw(dc, size);
            } else {
                widget.Draw(memory, size);
            }
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, seconds);
    frame->Destroy();
}

void BM_UsageBar(benchmark::State& state)
{
    Draw<CUsageBar>(state, wxSize(350, 8), false);
}
BENCHMARK(BM_UsageBar);

void BM_UsageCircle(benchmark::State& state)
{
    Draw<CUsageCircle>(state, wxSize(29, 29), true);
}
BENCHMARK(BM_UsageCircle);

void BM_FileListRefill(benchmark::State& state)
{
    VeskBench::StartGuiBench("bench_librarian_views");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(900, 900));
    COwner owner;
    auto* list = new CFileListCtrl(&owner, frame);
    SListViewOptions options;
    options.banks = {{0, 1024}};
    options.deleteAllowed = options.renameAllowed = true;
    list->SetViewOptions(options);
    std::vector<std::unique_ptr<Kestor::FileManager::CFile>> files;
    std::vector<Kestor::FileManager::CFile*> shown;
    for (int i = 0; i < 600; ++i) {
        const int location = i * 1024 / 600;
        files.push_back(std::make_unique<Kestor::FileManager::CFile>(
            SFileLocation(1, 0, location), wxString::Format("Sample %03d", (i * 37) % 600), 0, 40000u + i, 0, 0,
            400, 3 << 16, 1, 0));
        shown.push_back(files.back().get());
    }
    const std::vector<wxString> titles = {"Bank", "Location", "Name", "Info", "Version", "Category", "Size", "Date", ""};
    list->SetFiles(titles, shown, true, false);
    list->SortByColumn(CFileListCtrl::COL_NAME);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        list->SetFiles(titles, shown, true, false);
        for (long row = 0; row < 40; ++row)
            for (int column = 0; column < CFileListCtrl::COL_COUNT; ++column)
                benchmark::DoNotOptimize(list->GetItemText(row, column));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, seconds);
    frame->Destroy();
}
BENCHMARK(BM_FileListRefill);

} // namespace
