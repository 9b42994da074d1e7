// The runtime's drawn dialogs with long texts. Laying a text out: a word of
// N letters and N characters of words wrapped to the question's text box
// (400 pixels), measured 6 pixels a byte and in the dialogs' own font. And
// a frame of an off-screen window (Mesa's software OpenGL) with a dialog
// open over it: an input query whose prompt (words) and default (letters)
// are N characters long, and a question of one word of N letters, against
// a frame with no dialog (N = 0: the dialog without text); the first frame
// of a dialog lays its text out, every later one draws what was laid out.
// The first benchmark that measures in the font also makes it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "overlay/DebugOverlay.h"
#include "platform/DialogLayout.h"
#include "platform/DialogOverlay.h"
#include "platform/DialogText.h"
#include "platform/Frame.h"
#include "platform/IO.h"
#include "platform/InputQuery.h"
#include "platform/ProcessEntry.h"
#include "platform/Window.h"
#include "render/Display.h"
#include "render/EmbeddedTextureData.h"
#include "render/EmbeddedTextures.h"

namespace {

constexpr float kBoxWidth = 400.0f;

float SixPixels(const char*, int n)
{
    return 6.0f * static_cast<float>(n);
}

std::string Words(int64_t n)
{
    std::string text;
    while (static_cast<int64_t>(text.size()) < n)
        text += "word ";
    text.resize(static_cast<size_t>(n));
    return text;
}

// The off-screen window and one queued request, which stands behind every
// dialog opened here: the drawing closes a dialog whose request has gone.
int32_t s_request = -1;

// Enter answers the open dialog, which closes.
void CloseDialog()
{
    if (DialogOverlay_Active())
        DialogOverlay_OnKeyDown(13);
}

bool OpenWindow()
{
    if (s_request >= 0)
        return true;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    IO_Init();
    const char* words[] = {"bench_dialog"};
    Process_Init(1, words);
    WindowSettings settings;
    settings.caption = "Dialogs";
    if (!Window_Create(480, 320, settings))
        return false;
    // The display and the overlay the dialogs draw through, as a game's
    // start makes them.
    Display_SetScreenCopySize(480, 320);
    if (!GR_D3D_Init(MainWindow.handle, 480, 320, 0))
        return false;
    EmbeddedTextures_Set(EmbeddedTextureData_Table(), EmbeddedTextureData_Size());
    DebugOverlay_Init();
    Window_Pump();
    GameRunning = true;
    QuitReceived = false;
    Dialog_SetHost(Dialog_OverlayHost());
    s_request = DialogQueue_Add(DIALOG_MESSAGE, "Bench", "", nullptr);
    CloseDialog();
    return true;
}

void Wrap(benchmark::State& state, const std::string& text, const DialogMeasure& measure)
{
    size_t lines = 0;
    for (auto _ : state)
        lines = Dialog_WrapLines(text.c_str(), kBoxWidth, measure).size();
    state.counters["lines"] = static_cast<double>(lines);
    state.SetComplexityN(state.range(0));
}

void WrapWord(benchmark::State& state)
{
    Wrap(state, std::string(static_cast<size_t>(state.range(0)), 'x'), {SixPixels, 18.0f});
}
BENCHMARK(WrapWord)->RangeMultiplier(10)->Range(300, 30000)->Complexity();

void WrapWords(benchmark::State& state)
{
    Wrap(state, Words(state.range(0)), {SixPixels, 18.0f});
}
BENCHMARK(WrapWords)->RangeMultiplier(10)->Range(300, 30000)->Complexity();

void WrapWordInTheFont(benchmark::State& state)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window");
        return;
    }
    Wrap(state, std::string(static_cast<size_t>(state.range(0)), 'x'), {DialogText_Width, DIALOG_TEXT_LINE});
}
BENCHMARK(WrapWordInTheFont)->RangeMultiplier(10)->Range(300, 30000)->Complexity();

// Frames with the dialog (0: none, 1: input query, 2: question) open over
// them; first: the dialog is opened again before each frame, so each frame
// lays its text out.
void Frames(benchmark::State& state, bool first)
{
    if (!OpenWindow()) {
        state.SkipWithError("no window");
        return;
    }
    const int64_t n = state.range(1);
    const std::string letters(static_cast<size_t>(n), state.range(0) == 1 ? 'y' : 'z');
    const std::string words = Words(n);
    auto open = [&]() {
        if (state.range(0) == 1)
            DialogOverlay_OpenRequest(s_request, DIALOG_INPUT, "Bench", words.c_str(), letters.c_str());
        else if (state.range(0) == 2)
            DialogOverlay_OpenRequest(s_request, DIALOG_QUESTION, "Bench", letters.c_str(), nullptr);
    };
    open();
    for (auto _ : state) {
        if (first)
            open();
        Window_ProcessMessages();
        if (!Frame_Start()) {
            state.SkipWithError("no frame");
            break;
        }
        Frame_End(true);
    }
    CloseDialog();
}

void DialogFrame(benchmark::State& state)
{
    Frames(state, false);
}
BENCHMARK(DialogFrame)->Args({0, 0})->ArgsProduct({{1, 2}, {0, 300, 3000, 30000}})->Unit(benchmark::kMillisecond);

void DialogFirstFrame(benchmark::State& state)
{
    Frames(state, true);
}
BENCHMARK(DialogFirstFrame)->ArgsProduct({{1, 2}, {0, 300, 3000, 30000}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
