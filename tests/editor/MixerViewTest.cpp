// The Mixer page: channel strips with their sends, pan, fader, mute, solo and pad, the
// equaliser toggle, and the meters the editor's timer feeds; driven through the editor rig.

#include "editor/MixerTestSupport.h"


#include <cmath>
#include <functional>

namespace tambrel::testing
{
namespace
{

// Each strip has the same set of controls, so a match must also be a direct child of the given
// parent. A missing control throws, which fails the test at once and lets callers use the
// reference without a null check.
template <typename Type>
Type& childOf (MixerRig& rig, juce::Component& parent, std::function<bool (Type&)> matches)
{
    auto* found = rig.find<Type> ([&] (Type& c) { return c.getParentComponent() == &parent && matches (c); });
    if (found == nullptr)
        throw std::runtime_error ("no such control");
    return *found;
}

// Finds a knob by the voice parameter it edits, so the tests do not depend on captions or on the
// order of the children.
ParamKnob& knobOf (MixerRig& rig, juce::Component& parent, int index)
{
    return childOf<ParamKnob> (rig, parent, [index] (ParamKnob& k) { return k.param == index; });
}

juce::TextButton& buttonOf (MixerRig& rig, juce::Component& parent, const juce::String& text)
{
    return childOf<juce::TextButton> (rig, parent, [&] (juce::TextButton& b) { return b.getButtonText() == text; });
}

// Reads the document itself, not the control, so a knob that moved without editing the song would
// be noticed.
float voiceParam (MixerRig& rig, int voice, int index)
{
    return rig.readSong ([=] (const Song& s) { return s.kit.voices[(size_t) voice].params[(size_t) index]; });
}

TEST (MixerView, LaysOutSixteenStripsAndThePanelsAsDesigned)
{
    MixerRig rig;
    EXPECT_EQ (rig.mixer().getBounds(), juce::Rectangle<int> (14, 104, 1252, 702));
    // Sixteen strips of 56 units end at 896, which leaves a gap of 30 before the panels at 926.
    for (int v = 0; v < 16; ++v)
        EXPECT_EQ (rig.strip (v).getBounds(), juce::Rectangle<int> (56 * v, 0, 56, 702)) << "strip " << v;
    EXPECT_EQ (rig.fxPanel().getBounds(), juce::Rectangle<int> (926, 18, 306, 666));
    // Both panels take the same place, which works because only one is shown at a time.
    EXPECT_EQ (rig.eqPanel().getBounds(), rig.fxPanel().getBounds());

    auto& strip = rig.strip (0);
    // Bounds are relative to the strip. The full-width controls span 4 to 52 of its 56 units; "M"
    // and "S" share that span as 4 to 27 and 29 to 52, with 2 units between them.
    const std::pair<juce::Component*, juce::Rectangle<int>> controls[] {
        { &knobOf (rig, strip, param::room), { 4, 34, 48, 54 } },
        { &knobOf (rig, strip, param::delaySend), { 4, 90, 48, 54 } },
        { &knobOf (rig, strip, param::plateSend), { 4, 146, 48, 54 } },
        { &buttonOf (rig, strip, "EQ"), { 4, 206, 48, 22 } },
        { &buttonOf (rig, strip, "M"), { 4, 240, 23, 22 } },
        { &buttonOf (rig, strip, "S"), { 29, 240, 23, 22 } },
        { &knobOf (rig, strip, param::pan), { 4, 266, 48, 56 } },
        { &strip.getFader(), { 4, 322, 48, 322 } },
        { &strip.getPad(), { 4, 648, 48, 48 } },
    };
    for (const auto& [control, bounds] : controls)
        EXPECT_EQ (control->getBounds(), bounds) << control->getName();
}

TEST (MixerView, EachStripControlEditsItsVoiceWithOneCommittedEdit)
{
    constexpr int voice = 2;
    // Each row is an action and the check of its result. Knob drags move the value by 1/200 per
    // unit, so 40 up adds 0.2 and 50 down takes 0.25; the fader's travel is 288 units, so 72 down
    // also takes 0.25. The min and max in the checks allow for a starting value so near an end
    // that the drag stops there.
    const struct
    {
        const char* what;
        std::function<void (MixerRig&, ChannelStrip&)> act;
        std::function<void (MixerRig&, float before)> check;
        int index; // the voice parameter read before and after, or -1
    } rows[] {
        { "room send up 40", [] (MixerRig& r, ChannelStrip& s) { r.drag (knobOf (r, s, param::room), { 24, 30 }, { 24, -10 }); },
          [] (MixerRig& r, float before) { EXPECT_NEAR (voiceParam (r, voice, param::room), std::min (before + 0.2f, 1.0f), 1e-5f); },
          param::room },
        { "delay send up 40", [] (MixerRig& r, ChannelStrip& s) { r.drag (knobOf (r, s, param::delaySend), { 24, 30 }, { 24, -10 }); },
          [] (MixerRig& r, float before) { EXPECT_NEAR (voiceParam (r, voice, param::delaySend), std::min (before + 0.2f, 1.0f), 1e-5f); },
          param::delaySend },
        { "plate send up 20", [] (MixerRig& r, ChannelStrip& s) { r.drag (knobOf (r, s, param::plateSend), { 24, 30 }, { 24, 10 }); },
          [] (MixerRig& r, float before) { EXPECT_NEAR (voiceParam (r, voice, param::plateSend), std::min (before + 0.1f, 1.0f), 1e-5f); },
          param::plateSend },
        { "pan down 50", [] (MixerRig& r, ChannelStrip& s) { r.drag (knobOf (r, s, param::pan), { 24, 10 }, { 24, 60 }); },
          [] (MixerRig& r, float before) { EXPECT_NEAR (voiceParam (r, voice, param::pan), std::max (before - 0.25f, 0.0f), 1e-5f); },
          param::pan },
        { "fader down 72 of its 288-unit travel", [] (MixerRig& r, ChannelStrip& s) { r.drag (s.getFader(), { 20, 100 }, { 20, 172 }); },
          [] (MixerRig& r, float before) { EXPECT_NEAR (voiceParam (r, voice, param::level), std::max (before - 0.25f, 0.0f), 1e-5f); },
          param::level },
        { "mute", [] (MixerRig& r, ChannelStrip& s) { r.click (buttonOf (r, s, "M"), { 5, 5 }); },
          [] (MixerRig& r, float) {
              // Compares the whole mask: for voice 2 it must be exactly 4, so a bit set for
              // another voice fails too.
              EXPECT_EQ (r.readSong ([] (const Song& s) { return s.mutes; }), 1u << voice);
              EXPECT_TRUE (buttonOf (r, r.strip (voice), "M").getToggleState());
          },
          -1 },
        { "solo", [] (MixerRig& r, ChannelStrip& s) { r.click (buttonOf (r, s, "S"), { 5, 5 }); },
          [] (MixerRig& r, float) {
              EXPECT_EQ (r.readSong ([] (const Song& s) { return s.solos; }), 1u << voice);
              EXPECT_TRUE (buttonOf (r, r.strip (voice), "S").getToggleState());
          },
          -1 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // A new rig per row, so no action starts from what an earlier one left behind.
        MixerRig rig;
        const float before = row.index >= 0 ? voiceParam (rig, voice, row.index) : 0.0f;
        // The watch takes the current version as its start, so it has to be made right before the
        // action.
        const EditWatch watch (rig);
        row.act (rig, rig.strip (voice));
        row.check (rig, before);
        // The number of moves in a drag is up to the rig, so only a lower bound is checked; a
        // click on mute or solo must be exactly one step.
        if (row.index >= 0)
            EXPECT_GE (watch.steps(), 1u) << "a drag edits as it goes, one step per move";
        else
            EXPECT_TRUE (watch.oneCommittedEdit());
        // Also covers the drags: the snapshot published last must carry the current version, so
        // the final move may not stay unpublished.
        EXPECT_TRUE (watch.committed());
    }
}

TEST (MixerView, EachChangeOfAGestureIsOneCommittedEdit)
{
    MixerRig rig;
    auto& strip = rig.strip (5);
    rig.drag (strip.getFader(), { 20, 100 }, { 20, 150 }); // away from 0 dB, for the double-click
    // The gestures run in this order on one rig, and each starts from the values the earlier ones
    // left.
    const std::pair<const char*, std::function<void()>> gestures[] {
        { "wheel on the room knob", [&] { rig.wheel (knobOf (rig, strip, param::room), { 20, 20 }, 0.5f); } },
        { "wheel on the pan knob", [&] { rig.wheel (knobOf (rig, strip, param::pan), { 20, 20 }, -0.5f); } },
        { "wheel on the fader", [&] { rig.wheel (strip.getFader(), { 20, 100 }, -0.5f); } },
        { "double-click on the fader", [&] { rig.doubleClick (strip.getFader(), { 20, 100 }); } },
    };
    for (const auto& [what, act] : gestures)
    {
        // Made anew for each gesture, so steps of earlier gestures are not counted.
        const EditWatch watch (rig);
        act();
        EXPECT_TRUE (watch.oneCommittedEdit()) << what;
    }
}

TEST (MixerView, FaderTextsTravelAndFineDrag)
{
    MixerRig rig;
    auto& fader = rig.strip (0).getFader();

    rig.doubleClick (fader, { 20, 100 });
    // The fader runs evenly from -30 dB at 0 to +6 dB at 1, a span of 36 dB, so 0 dB lies at 30 /
    // 36 = 0.8333.
    EXPECT_FLOAT_EQ (voiceParam (rig, 0, param::level), 0.8333333f);
    EXPECT_EQ (fader.valueText (fader.value), "0.0");

    // Only 240 units separate 0 dB from the bottom, so a 900-unit drag has to stop at exactly 0;
    // the upward drag below overshoots the top in the same way.
    rig.drag (fader, { 20, 100 }, { 20, 1000 });
    EXPECT_EQ (voiceParam (rig, 0, param::level), 0.0f);
    EXPECT_EQ (fader.valueText (fader.value), "-30.0");

    rig.drag (fader, { 20, 300 }, { 20, -1000 });
    EXPECT_EQ (voiceParam (rig, 0, param::level), 1.0f);
    EXPECT_EQ (fader.valueText (fader.value), "+6.0");

    rig.doubleClick (fader, { 20, 100 });
    rig.drag (fader, { 20, 100 }, { 20, 200 }, juce::ModifierKeys::shiftModifier);
    const float fine = 0.8333333f - voiceParam (rig, 0, param::level);
    // Back to 0 dB, so the plain drag starts from the same level as the Shift-drag and the two
    // distances can be compared.
    rig.doubleClick (fader, { 20, 100 });
    rig.drag (fader, { 20, 100 }, { 20, 200 });
    const float plain = 0.8333333f - voiceParam (rig, 0, param::level);
    EXPECT_NEAR (fine, plain / 5.0f, 1e-5f) << "a Shift-drag moves a fifth as far";
    // 100 of 288 units is 0.347, which from 0.833 stays clear of the bottom; a drag cut off there
    // would spoil the comparison.
    EXPECT_NEAR (plain, 100.0f / 288.0f, 1e-5f);

    // The edges of the text rule: -59.5 and below read "-inf", and a tiny negative level loses its
    // minus sign. The plus sign starts just above 0.05, so 0.05 itself is already rounded to "0.1"
    // but has no sign yet.
    const struct { float db; const char* text; } texts[] {
        { -60.0f, "-inf" }, { -59.5f, "-inf" }, { -59.4f, "-59.4" }, { -12.0f, "-12.0" }, { -0.00001f, "0.0" },
        { 0.05f, "0.1" },   { 0.051f, "+0.1" }, { 3.5f, "+3.5" },    { 6.0f, "+6.0" },
    };
    for (const auto& row : texts)
        EXPECT_EQ (levelText (row.db), row.text) << row.db;
}

TEST (MixerView, MeterSegmentsFollowThePeakOnTheMastersScale)
{
    // The counts fit a scale that is even in dB from -60 to +6 and rounded to the nearest segment:
    // 1.0 dB gives 61 / 66 * 20 = 18.48, so 18, and 1.1 dB gives 18.52, so 19. Peaks beyond either
    // end stay at 0 or 20.
    const struct { float peakDb; int litOf20; } rows[] {
        { -200.0f, 0 }, { -60.0f, 0 }, { -30.0f, 9 }, { 0.0f, 18 }, { 1.0f, 18 }, { 1.1f, 19 }, { 6.0f, 20 }, { 12.0f, 20 },
    };
    // meterPosition takes a linear peak, so the dB value is converted first.
    for (const auto& row : rows)
        EXPECT_EQ (Fader::litSegments (Fader::meterPosition (std::pow (10.0f, row.peakDb / 20.0f)), 20), row.litOf20)
            << row.peakDb << " dB";
    // Zero and negative peaks have no logarithm; they must land at the bottom of the scale.
    EXPECT_EQ (Fader::meterPosition (0.0f), 0.0f);
    EXPECT_EQ (Fader::meterPosition (-1.0f), 0.0f);
}

TEST (MixerView, SoloAndMuteDimTheColourBarsOfStripsNotHeard)
{
    MixerRig rig;
    // Takes a new picture on each call, so it sees the effect of the click before it. The mixer
    // starts at (14, 104) on the canvas, and 28 is half a strip's width.
    const auto barColour = [&] (int voice) {
        const auto image = rig.snapshot();
        // The middle of the strip's colour bar, in canvas units.
        return rig.pixelAt (image, { 14.0f + 56.0f * (float) voice + 28.0f, 104.0f + 27.5f });
    };

    EXPECT_TRUE (colourNear (barColour (0), designedAccent (0), 12));
    rig.click (buttonOf (rig, rig.strip (3), "S"), { 5, 5 });
    EXPECT_TRUE (colourNear (barColour (3), designedAccent (3), 12)) << "the soloed strip stays lit";
    // A dimmed bar must be off by more than 60 from its accent, well beyond the 12 allowed for a
    // lit one, so a slight change of shade does not pass as dimming.
    for (int other : { 0, 1, 15 })
        EXPECT_FALSE (colourNear (barColour (other), designedAccent (other), 60)) << "strip " << other << " is dimmed";

    rig.click (buttonOf (rig, rig.strip (3), "M"), { 5, 5 });
    EXPECT_FALSE (colourNear (barColour (3), designedAccent (3), 60)) << "muting a soloed strip dims it too";
    // Mute wins in what is heard, yet the solo bit stays set: both masks hold 1 << 3 = 8.
    EXPECT_EQ (rig.readSong ([] (const Song& s) { return s.mutes; }), 1u << 3);
    EXPECT_EQ (rig.readSong ([] (const Song& s) { return s.solos; }), 1u << 3);
}

TEST (MixerView, EqButtonOpensSwitchesAndClosesTheEqualiserWithoutEditing)
{
    MixerRig rig;
    const EditWatch watch (rig);
    const auto eqOf = [&] (int voice) -> juce::TextButton& { return buttonOf (rig, rig.strip (voice), "EQ"); };

    rig.click (eqOf (3), { 5, 5 });
    EXPECT_TRUE (rig.eqPanel().isVisible());
    EXPECT_FALSE (rig.fxPanel().isVisible());
    EXPECT_EQ (rig.eqPanel().voice, 3);

    rig.click (eqOf (3), { 5, 5 });
    EXPECT_FALSE (rig.eqPanel().isVisible());
    EXPECT_TRUE (rig.fxPanel().isVisible());

    // Opens the panel on strip 3 again, so that the next click on strip 5 has to switch an open
    // panel instead of opening a closed one.
    rig.click (eqOf (3), { 5, 5 });
    rig.click (eqOf (5), { 5, 5 });
    EXPECT_TRUE (rig.eqPanel().isVisible());
    EXPECT_EQ (rig.eqPanel().voice, 5);

    // Which panel shows is the view's own state, so four clicks leave the version where it was.
    EXPECT_EQ (watch.steps(), 0u);
}

TEST (MixerView, PadPlaysHarderTowardsItsTopAndSelectsTheVoice)
{
    // Velocity falls evenly from 1 at the top to 0.35 at the bottom: halfway down, at 24 of 48, it
    // is 1 - 0.65 / 2 = 0.675. Positions outside the pad are held to the nearer end.
    const struct { float y; float velocity; } rows[] {
        { 0.0f, 1.0f }, { 24.0f, 0.675f }, { 48.0f, 0.35f }, { 60.0f, 0.35f }, { -5.0f, 1.0f },
    };
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (Pad::velocityAt (row.y, 48.0f), row.velocity) << "at " << row.y;

    MixerRig rig;
    // The first call prepares the processor, so the press below reaches one that is ready to play.
    rig.renderBlocks (1);
    const auto peakAfterPress = [&] (float y) {
        // 200 blocks of 512 samples at 48 kHz are about 2.1 seconds.
        rig.renderBlocks (200); // let anything sounding die away
        // Cleared after the wait and before the press, so the value read at the end comes from the
        // new hit and not from an older peak.
        rig.processor().voiceMeters[7].store (0.0f);
        auto& pad = rig.strip (7).getPad();
        rig.mouseDown (pad, { 24.0f, y });
        EXPECT_TRUE (pad.pressed) << y;
        rig.mouseUp (pad, { 24.0f, y });
        EXPECT_FALSE (pad.pressed);
        rig.renderBlocks (8);
        return rig.processor().voiceMeters[7].load();
    };

    const EditWatch watch (rig);
    const float top = peakAfterPress (0.5f);
    const float bottom = peakAfterPress (47.0f);
    EXPECT_GT (top, 0.0f) << "a pad press plays its voice";
    // The two presses have velocities of about 0.99 and 0.36, a ratio of 2.7, so a factor of 1.5
    // in the peak leaves room for a voice that does not follow velocity evenly.
    EXPECT_GT (top, 1.5f * bottom) << "a press at the top plays harder than one at the bottom";
    EXPECT_EQ (rig.processor().selectedVoice, 7);
    EXPECT_EQ (watch.steps(), 0u) << "auditions change nothing in the document";
}

TEST (MixerView, ClickingAStripSelectsItsVoice)
{
    MixerRig rig;
    int selections = 0;
    rig.mixer().onSelect = [&] { ++selections; };
    // "EQ" ends at 228 and "M" starts at 240, so this click lands on the strip itself and not on a
    // child.
    rig.click (rig.strip (9), { 28, 234 }); // between "EQ" and "M"
    EXPECT_EQ (rig.processor().selectedVoice, 9);

    // The selected strip's face is the lighter one, the same gradient in its middle (filled) as
    // at its rim (copied from the picture of its border).
    const auto image = rig.snapshot();
    // Samples at the same height as the click, where no control covers the face.
    const auto face = [&] (int voice, float x) { return rig.pixelAt (image, { 14.0f + 56.0f * (float) voice + x, 104.0f + 234.0f }); };
    EXPECT_TRUE (colourNear (face (9, 28.0f), juce::Colour (51, 54, 57), 4)) << face (9, 28.0f).toDisplayString (false);
    EXPECT_TRUE (colourNear (face (10, 28.0f), juce::Colour (43, 46, 49), 4)) << face (10, 28.0f).toDisplayString (false);
    for (int voice : { 9, 10 })
        EXPECT_TRUE (colourNear (face (voice, 4.5f), face (voice, 28.0f), 1)) << "strip " << voice << " by its edge";

    rig.click (rig.strip (4).getPad(), { 24, 24 });
    EXPECT_EQ (rig.processor().selectedVoice, 4);
    // One call for the strip and one for its pad: both ways of selecting report through the same
    // callback.
    EXPECT_EQ (selections, 2);
}

TEST (MixerView, MetersRiseWithAHitFallAfterItAndRepaintOnlyPastTheirThresholds)
{
    MixerRig rig;
    rig.renderBlocks (1);
    rig.tick();

    rig.processor().auditionVoice (0, 1.0f);
    rig.renderBlocks (4);
    // The controls take their levels on the timer's tick, so rendering alone would not move them.
    rig.tick();
    const float hit = rig.strip (0).getFader().level;
    EXPECT_GT (hit, 0.05f) << "the meter rises with the hit";
    EXPECT_EQ (hit, rig.strip (0).getPad().level);
    EXPECT_EQ (rig.strip (1).getFader().level, 0.0f) << "other strips stay dark";

    // 40 blocks are about 0.43 seconds of decay.
    rig.renderBlocks (40);
    rig.tick();
    EXPECT_LT (rig.strip (0).getFader().level, 0.5f * hit) << "and falls as the voice decays";

    // Thresholds: the fader takes a level past 0.002, the pad past 0.003; the fader repaints
    // only when that lights or darkens a segment (0.5 and a little more light the same 16).
    std::array<float, numVoices> meters {};
    const std::array<bool, numVoices> eqOn {};
    auto& mixer = rig.mixer();
    // The first call takes over what is left of the hit and may repaint; the second, with the same
    // levels, has nothing to do.
    mixer.showLevels (meters, 0.0f, eqOn);
    EXPECT_EQ (mixer.showLevels (meters, 0.0f, eqOn), 0) << "a quiet mixer repaints no meter";

    // The return value counts repainted meters. A change of 0.0025 is stored by the fader but
    // lights nothing new, 0.0035 repaints only the pad, and 0.1 takes the fader from 16 to 17
    // segments, so both repaint.
    const struct { float change; bool faderTakes; int repaints; } rows[] {
        { 0.0015f, false, 0 }, { 0.0025f, true, 0 }, { 0.0035f, true, 1 }, { 0.1f, true, 2 },
    };
    for (const auto& row : rows)
    {
        meters[6] = 0.5f;
        // Brings the meters back to 0.5 before each row, since a change is measured from the level
        // a control took last.
        mixer.showLevels (meters, 0.0f, eqOn);
        meters[6] = 0.5f + row.change;
        EXPECT_EQ (mixer.showLevels (meters, 0.0f, eqOn), row.repaints) << "a change of " << row.change;
        EXPECT_EQ (rig.strip (6).getFader().level == meters[6], row.faderTakes) << "a change of " << row.change;
    }

    // The strip levels are passed unchanged from the last row, so the one repaint can only be the
    // master's.
    EXPECT_EQ (mixer.showLevels (meters, 0.25f, eqOn), 1) << "the master meter";
    EXPECT_EQ (rig.fxPanel().getMasterFader().level, 0.25f);
}

TEST (MixerView, AMeterRepaintsOnlyTheSegmentsWhoseLightChanged)
{
    MixerRig rig;
    auto& fader = rig.strip (3).getFader();
    const int column = fader.getWidth() - 10; // the slim meter at the fader's right edge, with its glow
    RepaintLog log (fader);

    // The segments a peak lights, and the area the fader asked to repaint for it.
    const auto repaintFor = [&] (float peak) {
        log.clear();
        EXPECT_EQ (log.wholeRepaints, 0);
        const bool repainted = fader.showLevel (peak);
        EXPECT_EQ (repainted, ! log.areas.empty());
        juce::Rectangle<int> area;
        for (const auto& a : log.areas)
            area = area.isEmpty() ? a : area.getUnion (a);
        return area;
    };
    const auto segmentsLit = [] (float peak) { return Fader::litSegments (Fader::meterPosition (peak), 20); };

    const auto full = repaintFor (2.0f); // +6 dB, the top of the scale
    EXPECT_EQ (segmentsLit (2.0f), 20);
    EXPECT_GE (full.getX(), column) << "only the meter column: " << full.toString();
    EXPECT_GT (full.getHeight(), fader.getHeight() / 2) << "all twenty segments light";

    // Falling from 20 lit segments to 16 changes a fifth of the column, which is why its height
    // must stay under a quarter.
    const auto fall = repaintFor (0.5f);
    ASSERT_EQ (segmentsLit (0.5f), 16);
    EXPECT_GE (fall.getX(), column);
    EXPECT_LT (fall.getHeight(), full.getHeight() / 4) << "only the four segments that went dark: " << fall.toString();
    EXPECT_LT (fall.getBottom(), full.getY() + full.getHeight() / 4) << "and they are the top ones";

    // A change of 0.005 passes the 0.002 threshold, so the level is stored although nothing is
    // drawn. The next step of 0.001 does not, and the stored level stays.
    EXPECT_TRUE (repaintFor (0.505f).isEmpty()) << "the same sixteen stay lit";
    EXPECT_EQ (fader.level, 0.505f);
    EXPECT_TRUE (repaintFor (0.506f).isEmpty()) << "within the threshold";
    EXPECT_EQ (fader.level, 0.505f);
}

TEST (MixerView, TheTimerLightsEqButtonsFromTheDocument)
{
    MixerRig rig;
    {
        // Writes the song directly, under the lock that guards it, so no click can have lit the
        // buttons: the tick has to read the document.
        const juce::ScopedLock lock (rig.processor().modelLock);
        rig.processor().song.kit.voices[11].params[param::eqOn] = 1.0f;
        rig.processor().song.kit.voices[12].params[param::eqOn] = 0.0f;
    }
    rig.tick();
    EXPECT_TRUE (buttonOf (rig, rig.strip (11), "EQ").getToggleState());
    EXPECT_FALSE (buttonOf (rig, rig.strip (12), "EQ").getToggleState());
}

TEST (MixerView, PicturesOfThePageWithTheEffectsAndWithTheEqualiser)
{
    MixerRig rig;
    rig.renderBlocks (1);
    rig.processor().auditionVoice (0, 1.0f);
    rig.processor().auditionVoice (4, 0.6f);
    rig.renderBlocks (3);
    rig.click (buttonOf (rig, rig.strip (2), "S"), { 5, 5 });
    rig.click (buttonOf (rig, rig.strip (5), "M"), { 5, 5 });
    // Stored after the last rendered block and before the tick, so rendering cannot replace it and
    // the readout can pick it up.
    rig.processor().glueGain.store (std::pow (10.0f, -12.5f / 20.0f)); // the readout at -12.5
    rig.tick();
    EditorRig::savePicture ("mixer-effects-1280", rig.snapshot());

    rig.click (buttonOf (rig, rig.strip (0), "EQ"), { 5, 5 });
    const std::pair<int, float> bands[] {
        { param::eqCut, 0.3f }, { param::eqLowGain, 0.7f }, { param::eqMidGain, 0.25f }, { param::eqHighGain, 0.8f },
    };
    // One unit of wheel moves a knob by 0.05, so the distance to the wanted value divided by 0.05
    // lands on it; going from 0.5 to 0.7 takes 4 units.
    for (auto [index, value] : bands)
        rig.wheel (knobOf (rig, rig.eqPanel(), index), { 30, 30 }, (value - voiceParam (rig, 0, index)) / 0.05f);
    EditorRig::savePicture ("mixer-eq-1280", rig.snapshot());
    // The comma operator resizes the editor first and then yields the snapshot, so the picture has
    // the new size.
    EditorRig::savePicture ("mixer-eq-1920", (rig.setSize (1920, 1230), rig.snapshot()));
}

} // namespace
} // namespace tambrel::testing
