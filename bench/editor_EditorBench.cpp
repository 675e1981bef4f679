// The pedal editor against JUCE's generic editor on the same processor:
// opening (construction to first paint, images decoded), a full paint at two
// sizes, a quiet refresh tick and a refresh after a parameter change.
//
// Run it with HOME pointing at a scratch folder: the editor reads and writes
// its settings file there, as it does in a host.
#include "ui/editor/PluginEditor.h"

#include "BinaryData.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <iterator>
#include <utility>

namespace
{
using Processor = VorlakeHalvendrickAudioProcessor;
using PedalEditor = VorlakeHalvendrickAudioProcessorEditor;

// Values passed as a benchmark's first argument. makeEditor, tick and label test for pedal and
// treat any other value as generic.
enum Kind
{
    pedal = 0,
    generic = 1
};

struct EditorDeleter
{
    // The processor is told the editor is going while the editor still exists, and only then is it
    // deleted. EditorPtr runs this whenever an editor leaves scope, which in BM_Open happens
    // inside the timed loop.
    void operator() (juce::AudioProcessorEditor* editor) const
    {
        editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
};
using EditorPtr = std::unique_ptr<juce::AudioProcessorEditor, EditorDeleter>;

EditorPtr makeEditor (Processor& processor, int kind)
{
    if (kind == pedal)
        return EditorPtr (new PedalEditor (processor));
    // The generic editor is sized 530 × 650, the ratio BM_FullPaint uses to scale heights.
    auto editor = EditorPtr (new juce::GenericAudioProcessorEditor (processor));
    editor->setSize (530, 650);
    return editor;
}

void paintOnce (juce::Component& component)
{
    // A new transparent ARGB image of the component's size on every call, so the allocation is
    // part of each timed paint.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    // Reading one pixel keeps the paint from being optimised away.
    benchmark::DoNotOptimize (image.getPixelAt (1, 1));
}

// The generic editor refreshes through a timer in each parameter's component.
void tickAll (juce::Component& component)
{
    // Any component that is also a Timer is ticked directly, depth first, instead of waiting for
    // the message loop.
    if (auto* timer = dynamic_cast<juce::Timer*> (&component))
        timer->timerCallback();
    for (auto* child : component.getChildren())
        tickAll (*child);
}

void tick (juce::AudioProcessorEditor& editor, int kind)
{
    // The static_cast is valid only because makeEditor built a PedalEditor for kind pedal.
    if (kind == pedal)
        static_cast<PedalEditor&> (editor).timerCallback();
    else
        tickAll (editor);
}

const char* label (int kind)
{
    return kind == pedal ? "pedal" : "generic";
}

void BM_Open (benchmark::State& state)
{
    Processor processor;
    for (auto _ : state)
    {
        // Construction, first paint and destruction all fall inside each timed iteration. The
        // processor is shared across iterations.
        auto editor = makeEditor (processor, (int) state.range (0));
        paintOnce (*editor);
    }
    state.SetLabel (label ((int) state.range (0)));
}

// Decoding the embedded images, which every opening does: each alone, and all four.
void BM_DecodeImages (benchmark::State& state)
{
    const std::pair<const char*, int> images[] = { { VhBinary::background_png, VhBinary::background_pngSize },
                                                   { VhBinary::knob_png, VhBinary::knob_pngSize },
                                                   { VhBinary::footswitch_png, VhBinary::footswitch_pngSize },
                                                   { VhBinary::selector_png, VhBinary::selector_pngSize } };
    const char* names[] = { "background", "knob strip", "foot switch", "selector", "all four" };
    // Arguments 0 to 3 decode that single image. Argument 4, equal to the image count, decodes all
    // four and labels the run with names[4].
    const auto which = (size_t) state.range (0);

    for (auto _ : state)
        for (size_t i = 0; i < std::size (images); ++i)
            if (which == std::size (images) || which == i)
                benchmark::DoNotOptimize (juce::ImageFileFormat::loadFrom (images[i].first, (size_t) images[i].second).getWidth());

    state.SetLabel (names[which]);
}

void BM_FullPaint (benchmark::State& state)
{
    Processor processor;
    // Set before the editor is built, so the editor is constructed with the flag already on.
    processor.settingsVisible_ = true;
    auto editor = makeEditor (processor, (int) state.range (0));
    // Height keeps the 530:650 ratio: width 530 gives height 650, and width 1060 gives height
    // 1300.
    editor->setSize ((int) state.range (1), (int) state.range (1) * 650 / 530);
    for (auto _ : state)
        paintOnce (*editor);
    state.SetLabel (label ((int) state.range (0)));
}

void BM_QuietTick (benchmark::State& state)
{
    Processor processor;
    auto editor = makeEditor (processor, (int) state.range (0));
    // One untimed tick runs first, so the timed ticks find nothing changed since the previous one.
    tick (*editor, (int) state.range (0));
    for (auto _ : state)
        tick (*editor, (int) state.range (0));
    state.SetLabel (label ((int) state.range (0)));
}

void BM_TickAfterChange (benchmark::State& state)
{
    Processor processor;
    auto editor = makeEditor (processor, (int) state.range (0));
    float value = 0.0f;
    for (auto _ : state)
    {
        // Steps up by 0.01 and wraps to 0 once past 0.9, so every iteration sets a value different
        // from the last.
        value = value > 0.9f ? 0.0f : value + 0.01f;
        processor.gain_->setValueNotifyingHost (value);
        tick (*editor, (int) state.range (0));
    }
    state.SetLabel (label ((int) state.range (0)));
}
// The preset list's rescan of a folder of 2,000 presets in 20 sub-folders,
// as after every save and whenever the list opens.
void BM_PresetScan (benchmark::State& state)
{
    const auto folder = Quorvi::PresetFiles::userFolder();
    // The 2,000 files are written only when the last one, Bench 19/Preset 99, is missing. The
    // folder is deleted at the end, so each run normally writes them again.
    if (! folder.getChildFile ("Bench 19").getChildFile ("Preset 99.qvhkp").existsAsFile())
    {
        Processor writer;
        const auto text = writer.createPatchXml (true)->toString();
        for (int f = 0; f < 20; ++f)
            for (int i = 0; i < 100; ++i)
            {
                const auto file = folder.getChildFile ("Bench " + juce::String (f)).getChildFile ("Preset " + juce::String (i) + ".qvhkp");
                file.getParentDirectory().createDirectory();
                file.replaceWithText (text);
            }
    }

    Processor processor;
    // An editor on the stack is not freed through EditorDeleter, so the processor is told by hand
    // before the editor goes out of scope.
    PedalEditor editor (processor);
    for (auto _ : state)
        editor.topPanel_->presetList_->refreshPresetList();
    processor.editorBeingDeleted (&editor);
    // Removes the whole user preset folder, not only the Bench sub-folders.
    folder.deleteRecursively();
    state.SetLabel ("pedal, 2000 files");
}
} // namespace

// Arguments are Kind values. BM_FullPaint pairs a kind with a width.
BENCHMARK (BM_Open)->Arg (pedal)->Arg (generic)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_DecodeImages)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FullPaint)->Args ({ pedal, 530 })->Args ({ pedal, 1060 })->Args ({ generic, 530 })->Args ({ generic, 1060 })->Unit (benchmark::kMillisecond);
BENCHMARK (BM_QuietTick)->Arg (pedal)->Arg (generic)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TickAfterChange)->Arg (pedal)->Arg (generic)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_PresetScan)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // JUCE's GUI subsystems must be running before any editor, image or font is created.
    juce::ScopedJuceInitialiser_GUI juce;
    // No factory presets are installed from the benchmark.
    PedalEditor::setFactoryPresetFolder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vh-bench-no-factory"));
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
