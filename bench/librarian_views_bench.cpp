// What the librarian views draw, as a ratio of the 16.7 ms of one frame at
// 60 Hz (frame_ratio below 1: it fits a frame): the usage bar (350 by 8,
// composed in a bitmap as its paint does) and circle (29 by 29, anti-aliased),
// a file list refilled with a bank of 1024 locations in organize mode
// (600 files among free locations), sorted by name, followed by the texts of
// the 40 rows a screen shows; and a list of 10,000 rows refilled, sorted,
// and wholly selected and sorted.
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
#include "list_owner.h"
#include "wx_gui_bench_support.h"

namespace {

using namespace Kestor::FileManager::View;
using Kestor::FileManager::SFileLocation;

constexpr double kFrameSeconds = 1.0 / 60.0;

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
    LibTest::CListOwner owner;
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

// Ten banks of 1000 locations, 5000 files on every other one: 10,000 rows in
// organize mode, as the partitions with the most locations show them.
struct STenThousand {
    STenThousand()
    {
        VeskBench::StartGuiBench("bench_librarian_views");
        frame = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(900, 900));
        list = new CFileListCtrl(&owner, frame);
        SListViewOptions options;
        for (std::int32_t bank = 0; bank < 10; ++bank)
            options.banks.emplace_back(bank, 1000);
        list->SetViewOptions(options);
        for (int i = 0; i < 5000; ++i) {
            files.push_back(std::make_unique<Kestor::FileManager::CFile>(
                SFileLocation(1, i / 500, (i % 500) * 2), wxString::Format("Sound %04d", (i * 7919) % 5000), 0,
                40000u + i, 0, 0, 400, 3 << 16, 1, 0));
            shown.push_back(files.back().get());
        }
        frame->Show();
        list->SetFiles(titles, shown, true, false);
    }
    ~STenThousand() { frame->Destroy(); }
    // The cells of one screen, computed afresh.
    void ScreenTexts()
    {
        const long top = list->GetTopItem();
        for (long row = top; row < top + 40; ++row)
            for (int column = 0; column < CFileListCtrl::COL_COUNT; ++column)
                benchmark::DoNotOptimize(list->OnGetItemText(row, column));
    }

    LibTest::CListOwner owner;
    wxFrame* frame;
    CFileListCtrl* list;
    std::vector<std::unique_ptr<Kestor::FileManager::CFile>> files;
    std::vector<Kestor::FileManager::CFile*> shown;
    const std::vector<wxString> titles = {"Bank", "Location", "Name", "Info", "Version", "Category", "Size", "Date", ""};
};

// Times one step on the 10,000 rows per iteration.
template <class Step> void TimeTenThousand(benchmark::State& state, Step step)
{
    STenThousand rig;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        step(rig);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, seconds);
}

// A refill of the 10,000 rows and the texts of the screen they show.
void BM_FileList10kRefill(benchmark::State& state)
{
    TimeTenThousand(state, [](STenThousand& rig) {
        rig.list->SetFiles(rig.titles, rig.shown, true, false);
        rig.ScreenTexts();
    });
}
BENCHMARK(BM_FileList10kRefill);

// A header click on the 10,000 rows (name order, then the other way), with
// the screen's texts.
void BM_FileList10kSort(benchmark::State& state)
{
    TimeTenThousand(state, [](STenThousand& rig) {
        rig.list->SortByColumn(CFileListCtrl::COL_NAME);
        rig.ScreenTexts();
    });
}
BENCHMARK(BM_FileList10kSort);

// The whole list selected and sorted: the 5000 files stay selected (the
// toolkit reads each re-selected row once).
void BM_FileList10kSelectAllAndSort(benchmark::State& state)
{
    TimeTenThousand(state, [](STenThousand& rig) {
        rig.list->SelectAll();
        rig.list->SortByColumn(CFileListCtrl::COL_NAME);
    });
}
BENCHMARK(BM_FileList10kSelectAllAndSort);

} // namespace
