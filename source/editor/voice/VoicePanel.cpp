/*
 * Shows the selected voice and turns gestures on its controls into edits of the processor's song.
 * An edit writes the song and raises its version under modelLock, lets go of the lock, then calls
 * commitEdit; onChange follows when the user changed a setting or a name. In the other direction
 * syncFromModel loads the controls from the song without notifications, so a reload is not taken
 * for an edit, while showKnobValues changes only what the knobs display. The namedVoice and
 * namedGeneration pair ties the text in the name label to the voice and document it was loaded
 * from, so a late rename cannot land on another voice.
 */
#include "editor/voice/VoicePanel.h"

#include "editor/look/BrushedMetal.h"
#include "editor/look/DrawingHelpers.h"
#include "editor/look/Fonts.h"
#include "editor/look/Palette.h"
#include "editor/transport/PlayingMoves.h"
#include "engine/plugin/TambrelProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tambrel
{

namespace
{
// The Play button, a new body or exciter and a released knob all strike at this one force, so hits
// heard before and after a change can be compared.
constexpr float auditionVelocity = 0.8f;
constexpr int maxNameLength = 24;

// Shares its index with sectionKnobs and sectionAreas: title i stands above the knobs of list i.
const char* const sectionTitles[4] { "Body", "Strike", "Extras", "Out" };

// Parameter numbers, used directly as indices into knobs when the panel is laid out. A parameter
// left out of these lists still gets a knob, but one without bounds. Six fill a row, so a seventh
// in a list would open a second row and push the sections below it down.
const std::vector<int> sectionKnobs[4] {
    { param::pitch, param::decay, param::tone, param::inharm, param::tension, param::clamp },
    { param::position, param::hardness, param::click, param::length, param::density, param::vary },
    { param::wires, param::wireTone, param::rivets, param::couple, param::feedback },
    { param::drive, param::room, param::level, param::pan },
};

// Read by the voice's body number, so the order must follow that numbering. With the size fixed by
// bodyCount, a surplus text fails to compile, but a forgotten one compiles and leaves a null entry
// at the end.
const char* const bodyDescriptions[bodyCount] {
    "A round drumhead: its modes from Bessel functions, hit off-centre to wake the higher ones.",
    "A free bar (xylophone, clave): the stiff-beam modes 1 : 2.76 : 5.40 ...",
    "A bar carved to tune its overtones 1 : 4 : 10, like a marimba bar.",
    "A flat rectangular plate: dense, clangy modes.",
    "A thin plate that passes energy up into its high modes as it rings, so it shimmers and swells.",
    "A bell's partials: hum, prime, minor third, fifth, nominal ...",
    "A hollow metal shell (cowbell, agogo): a few strong, close modes.",
    "A wooden block or rim: a few modes, quickly damped.",
    "A tube closed at one end (a waveguide): odd harmonics, slit drums, pipes.",
    "A stiff string (a waveguide), for plucked and struck strings.",
    "A pocket of air between hands or in a shell: broad, quick resonances.",
    "Morvel's ring of masses on non-linear springs, scanned at the pitch.",
};

// Read by the voice's exciter number, under the same rule of order and length as the body texts.
const char* const exciterDescriptions[exciterCount] {
    "A stick or mallet: Hardness from soft felt to wood; harder and faster hits are shorter and brighter.",
    "A hand: a soft, wide contact with a slap.",
    "Wire brush: friction noise for Length.",
    "A bow: stick-slip friction for Length; Hardness is the bow pressure.",
    "A scraper over ridges (guiro): Density is the ridge rate, Length the stroke.",
    "Beads inside: they collide while the shake has energy. Density is the bead count, Length the shake.",
    "Hands clapping: soft slaps about 11 ms apart, then a noise tail. Density is the hands, Length the tail.",
    "A pluck: a short burst, darker with a softer Hardness.",
    "A burst of noise for Length: no real-world striker.",
};

// The sends and the equaliser (21..31) are the mixer page's and have no tooltip here.
const char* const paramTooltips[param::rivets + 1] {
    "The body's pitch (its lowest mode)",
    "How long it rings",
    "How long the high modes ring compared with the low: dull to bright",
    "Stretches the body's overtones: centre is the real body, either side goes beyond it",
    "Pitch bend from the hit's energy: right falls after the hit (a real head), left rises",
    "A hand, pedal or cloth on the body: damps it; halfway it chatters (hi-hats)",
    "Where it's struck: centre to edge. Drag the picture too",
    "Felt to wood to steel. For a bow, its pressure",
    "The contact sound heard directly: stick click, slap, beads",
    "How long the striker acts: brush, bow, scrape, shake, noise",
    "Beads, hands, ridges or bristles",
    "Snare wires buzzing against the body. Works on any body",
    "The wires' brightness",
    "How much it shares the kit frame: it rings along when other voices play",
    "Feeds the body's motion back into it: it blooms and sustains, then fades",
    "Saturation after the body",
    "Send to the room",
    "Level",
    "Pan",
    "Humanize the sound: each hit lands a touch differently (place, force, tension). Tiny amounts",
    "Loose rivets in a cymbal (or anything): they lift and land as it swings, a bright sizzle",
};

const juce::Colour nameColour { 0xffb9f5c8 };

// The table's length N is deduced from the array itself, so the range check follows the table when
// it grows. An index outside it gives an empty text instead of a read past the end.
template <size_t N>
juce::String textOf (const char* const (&table)[N], int index)
{
    return index >= 0 && index < (int) N ? juce::String (table[index]) : juce::String();
}

// Room, level and pan are mix settings: hearing a hit after each would only get in the way.
bool releaseAuditions (int index)
{
    return index != param::room && index != param::level && index != param::pan;
}

// selectedVoice is used as an array index throughout the panel; passing it through here first
// keeps a value below 0 on the first voice and one past the end on the last.
int clampedVoice (int voice)
{
    return juce::jlimit (0, numVoices - 1, voice);
}

// The lines of each paragraph, word-wrapped at the width.
std::vector<juce::GlyphArrangement> wrappedParagraphs (const juce::StringArray& paragraphs, const juce::Font& font, float width)
{
    // One arrangement per paragraph, each laid out from the origin with its first baseline one
    // ascent down, so the top of its text is at 0. The caller can then stack them by moving each
    // as a whole.
    std::vector<juce::GlyphArrangement> laidOut ((size_t) paragraphs.size());
    for (int i = 0; i < paragraphs.size(); ++i)
        laidOut[(size_t) i].addJustifiedText (font, paragraphs[i], 0.0f, font.getAscent(), width, juce::Justification::left);
    return laidOut;
}

// Counts how often the baseline steps down from one glyph to the next, as glyphs of one line share
// a baseline. Half a pixel of tolerance keeps rounding from counting as a new line. Without glyphs
// the result is 0, which callers raise to 1 so that an empty paragraph keeps its place.
int lineCount (juce::GlyphArrangement& glyphs)
{
    int lines = 0;
    // Starting from the lowest float makes the first glyph count as a line wherever it stands.
    float baseline = std::numeric_limits<float>::lowest();
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        if (glyphs.getGlyph (i).getBaselineY() > baseline + 0.5f)
        {
            baseline = glyphs.getGlyph (i).getBaselineY();
            ++lines;
        }
    return lines;
}

// The body's text and the exciter's, each starting on its own line, in at most maxLines lines
// all told: a pair too long for that at the panel's size is set a little smaller.
void drawDescription (juce::Graphics& g, const juce::String& description, juce::Rectangle<float> area, int maxLines)
{
    // The panel is painted behind its body picture on every tick of the editor's timer: lay
    // the text out only when it is to be drawn.
    if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;
    const auto paragraphs = juce::StringArray::fromLines (description);
    auto font = look::uiFont (0, 11.5f);
    auto laidOut = wrappedParagraphs (paragraphs, font, area.getWidth());
    // Captures laidOut by reference, so each call counts the layout as it is after the latest
    // change of size.
    const auto totalLines = [&] {
        int lines = 0;
        for (auto& paragraph : laidOut)
            lines += std::max (1, lineCount (paragraph));
        return lines;
    };
    // Smaller type fits more words on a line, so the text is wrapped afresh at each size. From
    // 11.5 the height falls by 0.25 a turn and stops at 8.0 after at most 14 turns; text still too
    // long then is cut by the clip below.
    while (totalLines() > maxLines && font.getHeight() > 8.0f)
    {
        font.setHeight (font.getHeight() - 0.25f);
        laidOut = wrappedParagraphs (paragraphs, font, area.getWidth());
    }

    float y = area.getY();
    for (auto& paragraph : laidOut)
    {
        // A count of -1 moves the glyphs from the first to the last.
        paragraph.moveRangeOfGlyphs (0, -1, area.getX(), y);
        y += (float) std::max (1, lineCount (paragraph)) * font.getHeight();
    }
    // The narrower clip must end with the description: the caller goes on to paint section titles
    // outside this area with the same Graphics.
    g.saveState();
    g.reduceClipRegion (area.toNearestInt());
    for (const auto& paragraph : laidOut)
        paragraph.draw (g);
    g.restoreState();
}
} // namespace

VoicePanel::VoicePanel (TambrelProcessor& p)
    : processor (p), bodyView (p)
{
    nameLabel.setFont (look::uiFont (0, 15.0f));
    nameLabel.setColour (juce::Label::textColourId, nameColour);
    nameLabel.setTooltip ("Double-click to rename");
    // A single click does nothing and a double-click opens the editor. The last false means that
    // losing focus keeps the typed text, so clicking elsewhere also ends in nameEdited.
    nameLabel.setEditable (false, true, false);
    nameLabel.onTextChange = [this] { nameEdited(); };

    playButton.onClick = [this] { processor.auditionVoice (processor.selectedVoice, auditionVelocity); };

    // Item ids are the body number plus one, because a ComboBox uses id 0 for nothing selected.
    // syncFromModel adds the one and bodyOrExciterChosen takes it off again.
    for (int body = 0; body < bodyCount; ++body)
        bodyBox.addItem (bodyNames[body], body + 1);
    bodyBox.setTooltip ("What vibrates");
    bodyBox.onChange = [this] { bodyOrExciterChosen (true); };

    for (int exciter = 0; exciter < exciterCount; ++exciter)
        exciterBox.addItem (exciterNames[exciter], exciter + 1);
    exciterBox.setTooltip ("What sets it going");
    exciterBox.onChange = [this] { bodyOrExciterChosen (false); };

    // The same shift by one: id 1 stores choke 0, and group 4 has id 5.
    chokeBox.addItem ("No choke", 1);
    for (int group = 1; group <= 4; ++group)
        chokeBox.addItem ("Choke group " + juce::String (group), group + 1);
    chokeBox.setTooltip ("A hit stops the other voices in its group (open and closed hats)");
    chokeBox.onChange = [this] { chokeChosen(); };

    // A strike on the picture takes the same path as the position knob, so it too is recorded as a
    // move when recording applies.
    bodyView.onStrike = [this] (float position) { setParam (param::position, position); };

    for (int i = 0; i < param::count; ++i)
    {
        auto knob = std::make_unique<ParamKnob> (i);
        knob->onChange = [this, i] (float value) { setParam (i, value); };
        // With recordMoves on, a release plays no hit, whether or not a pattern is playing.
        knob->onRelease = [this, i] {
            if (releaseAuditions (i) && ! recordMoves)
                auditionRemeasured();
        };
        // paramTooltips ends at rivets, so a higher parameter would read beyond the table.
        if (i <= param::rivets)
            knob->setTooltip (paramTooltips[i]);
        addAndMakeVisible (*knob);
        knobs.push_back (std::move (knob));
    }

    for (auto* child : std::initializer_list<juce::Component*> { &nameLabel, &playButton, &bodyBox, &exciterBox,
                                                                 &chokeBox, &bodyView })
        addAndMakeVisible (*child);

    // Comes last because it needs the filled boxes and the finished knobs.
    syncFromModel();
}

VoicePanel::~VoicePanel()
{
    // A host closing its window takes no focus away: a name still being typed is kept, under
    // the same guard as any other late name.
    if (nameLabel.isBeingEdited())
    {
        // hideEditor calls nameEdited before it returns if the text changed, and that ends with
        // onChange. Clearing the callback first stores the name without calling into an owner that
        // may itself be closing.
        onChange = nullptr;
        nameLabel.hideEditor (false);
    }
    knobs.clear();
}

void VoicePanel::syncFromModel()
{
    // A name still being typed belongs to the voice it was typed for: commit it before the
    // label is loaded with another voice (loading would throw it away).
    if (nameLabel.isBeingEdited())
        nameLabel.hideEditor (false);

    // Taken only after the name editor is closed, so the commit and the onChange that closing can
    // set off do not run with the lock held.
    const juce::ScopedLock lock (processor.modelLock);
    const int voice = clampedVoice (processor.selectedVoice);
    const auto& settings = processor.song.kit.voices[(size_t) voice];

    // Set under the same lock as the label's text, so that voice, generation and shown name
    // describe one document.
    namedVoice = voice;
    namedGeneration = processor.songGeneration.load();
    nameLabel.setText (processor.song.kit.voiceNames[(size_t) voice], juce::dontSendNotification);
    nameLabel.setColour (juce::Label::textColourId, nameColour);

    bodyBox.setSelectedId (settings.body + 1, juce::dontSendNotification);
    exciterBox.setSelectedId (settings.exciter + 1, juce::dontSendNotification);
    chokeBox.setSelectedId (settings.choke + 1, juce::dontSendNotification);

    // The line break makes two paragraphs, which drawDescription wraps separately.
    description = textOf (bodyDescriptions, settings.body) + "\n" + textOf (exciterDescriptions, settings.exciter);

    for (auto& knob : knobs)
    {
        knob->repaint();
        const float value = settings.params[(size_t) knob->param];
        // A marked knob is reset even when its number already agrees, because the value now comes
        // from the voice and the mark has to go.
        if (std::abs (value - knob->value) > 0.000001f || knob->showsMove)
        {
            knob->showsMove = false;
            knob->value = value;
            knob->repaint();
        }
    }

    // Kept as selected, not clamped, so that comparing it with selectedVoice finds no difference
    // after a reload, even when the selection is out of range.
    shownVoice = processor.selectedVoice;
    bodyView.repaint();
    repaint();
}

// The value goes to one of two places: a move on the step now playing, or the voice's own setting.
// Writing a value that is already there returns early, before the version is raised or anything is
// committed.
void VoicePanel::setParam (int index, float value)
{
    if (index < 0 || index >= param::count)
        return;

    const int voice = clampedVoice (processor.selectedVoice);
    const int edited = processor.editedPattern.load();
    // Recording needs all three: the switch, a running transport, and the edited pattern being the
    // one that plays. If one is missing, the turn changes the voice itself even though recordMoves
    // is on.
    const bool recording = recordMoves && (processor.playRequested.load() || processor.hostPlaying.load())
                        && processor.playingPattern.load() == edited;
    // Only the playhead is read outside the lock; the lane's length is the document's.
    const int playhead = processor.playingAbsoluteStep.load();

    {
        const juce::ScopedLock lock (processor.modelLock);

        if (recording && edited >= 0 && edited < numPatterns)
        {
            auto& pattern = processor.song.patterns[(size_t) edited];
            const int step = laneStepAt (pattern, voice, playhead);
            // A lane, step and parameter get one move from here, and a later value replaces it.
            // Dragging through 0.4 and 0.5 while the same step plays leaves a single move at 0.5;
            // once the playhead reaches the next step, a new move is added there.
            const auto found = std::find_if (pattern.moves.begin(), pattern.moves.end(), [&] (const Move& m) {
                return m.lane == voice && m.step == step && m.param == index;
            });
            if (found != pattern.moves.end())
            {
                if (found->value == value)
                    return;
                found->value = value;
            }
            else
                pattern.moves.push_back ({ voice, step, index, value });
        }
        else
        {
            // A drag that stays on one value (the strike picture moved along a bar) changes
            // nothing, and each commit hands the audio thread a whole new document.
            auto& param = processor.song.kit.voices[(size_t) voice].params[(size_t) index];
            if (param == value)
                return;
            param = value;
        }

        // Reached only when something was written. It is raised under the same lock as the write,
        // so a reader holding the lock sees the two together.
        ++processor.song.version;
    }

    processor.commitEdit();

    // The strike point in the picture follows this parameter.
    if (index == param::position)
        bodyView.repaint();
    if (onChange)
        onChange();
}

// Serves both boxes; the flag picks which box is read and which setting is written. The order
// matters: store the choice, measure, commit, then strike, so that the committed document holds
// the new gains when the hit is asked for.
void VoicePanel::bodyOrExciterChosen (bool body)
{
    auto& box = body ? bodyBox : exciterBox;
    const int id = box.getSelectedId();
    if (id < 1)
        return;

    const int voice = clampedVoice (processor.selectedVoice);
    {
        const juce::ScopedLock lock (processor.modelLock);
        auto& settings = processor.song.kit.voices[(size_t) voice];
        (body ? settings.body : settings.exciter) = id - 1;
        ++processor.song.version;
    }

    // Bodies differ in loudness by tens of dB: measure the new one before the hit below
    // is heard, not at the processor's next recalibration. Outside the lock, which the
    // measurement would otherwise hold from a host asking for the state.
    processor.recalibrateVoice (voice);

    processor.commitEdit();
    processor.auditionVoice (processor.selectedVoice, auditionVelocity);
    // The description depends on both choices and is rebuilt only by a reload.
    syncFromModel();
    if (onChange)
        onChange();
}

// Runs when a knob is let go. The turn itself was already committed by setParam, so a second
// commit is needed only if measuring changed the gains; the hit is played either way.
void VoicePanel::auditionRemeasured()
{
    // A turn of pitch, decay or hardness moves the voice's loudness by several dB: measure it
    // before the hit is heard, so that it sounds as the sequencer will play it next, not as it
    // sounded before the turn.
    const int voice = clampedVoice (processor.selectedVoice);
    // Returns a copy made under the lock, so the gains from before stay fixed while the voice is
    // measured.
    const auto gains = [&] {
        const juce::ScopedLock lock (processor.modelLock);
        return processor.song.kit.voices[(size_t) voice].calibration;
    };
    const auto before = gains();
    processor.recalibrateVoice (voice);
    bool remeasured = false;
    {
        const juce::ScopedLock lock (processor.modelLock);
        remeasured = processor.song.kit.voices[(size_t) voice].calibration != before;
        if (remeasured)
            ++processor.song.version;
    }
    if (remeasured)
        processor.commitEdit();
    processor.auditionVoice (processor.selectedVoice, auditionVelocity);
}

// Follows the same steps as a change of body but without measuring or striking, as only the group
// number is written.
void VoicePanel::chokeChosen()
{
    const int id = chokeBox.getSelectedId();
    if (id < 1)
        return;

    {
        const juce::ScopedLock lock (processor.modelLock);
        processor.song.kit.voices[(size_t) clampedVoice (processor.selectedVoice)].choke = id - 1;
        ++processor.song.version;
    }

    processor.commitEdit();
    if (onChange)
        onChange();
}

// Writes to namedVoice, not to the selected voice, because the selection may have moved on while
// the name was being typed.
void VoicePanel::nameEdited()
{
    // Keeps at most the first 24 characters, so a name of 30 loses its last six; a shorter one is
    // unchanged.
    const auto name = nameLabel.getText().substring (0, maxNameLength);
    juce::String stored;
    bool renamed = false;
    {
        const juce::ScopedLock lock (processor.modelLock);
        // A name typed while another document was loaded belonged to a voice that is gone.
        if (processor.songGeneration.load() == namedGeneration)
        {
            processor.song.kit.voiceNames[(size_t) namedVoice] = name;
            ++processor.song.version;
            renamed = true;
        }
        // Read back even when the rename was refused, so the label then shows the name the present
        // document holds at that place, not the text just typed.
        stored = processor.song.kit.voiceNames[(size_t) namedVoice];
    }

    if (renamed)
        processor.commitEdit();
    // A name cut to its 24 characters shows as it was stored.
    nameLabel.setText (stored, juce::dontSendNotification);
    if (onChange)
        onChange();
}

void VoicePanel::setBodyLevel (float level)
{
    bodyView.showLevel (level);
}

// Display only: values are set directly, so no onChange fires and nothing is written to the song.
// A drag in progress is not thrown off, since the knob works out its next value from the one at
// the press, not from the value shown.
void VoicePanel::showKnobValues (const std::array<float, param::count>& values,
                                 const std::array<bool, param::count>& recorded)
{
    for (auto& knob : knobs)
    {
        const auto p = (size_t) knob->param;
        if (std::abs (values[p] - knob->value) > 0.000001f || knob->showsMove != recorded[p])
        {
            knob->showsMove = recorded[p];
            knob->value = values[p];
            knob->repaint();
        }
    }
}

// Slices the panel from the top down. In a panel tall enough, the picture ends at y 230 and the
// first section title starts at 280; each section then takes 18 for its title, 82 for its row of
// knobs and 2 of space, so the four end at 688.
void VoicePanel::resized()
{
    // Margins of 18 at each side and 16 above and below; a panel smaller than its margins gets an
    // empty area, not a negative one.
    const int a = std::max (getWidth() - 36, 0);
    const int b = std::max (getHeight() - 32, 0);
    auto area = juce::Rectangle<int> (18, 16, a, b);

    auto top = area.removeFromTop (std::min (28, area.getHeight()));
    badgeArea = top.removeFromLeft (std::min (a, 70)).withSizeKeepingCentre (70, 20);
    top.removeFromLeft (8);
    playButton.setBounds (top.removeFromRight (54));
    top.removeFromRight (8);
    nameLabel.setBounds (top.reduced (2));

    area.removeFromTop (6);
    auto boxes = area.removeFromTop (26);
    // Half the width less 3, and a gap of 6, make the two boxes equal: a width of 400 gives 197, 6
    // and 197.
    bodyBox.setBounds (boxes.removeFromLeft (std::min (a / 2 - 3, a)));
    boxes.removeFromLeft (6);
    exciterBox.setBounds (boxes);

    area.removeFromTop (6);
    chokeBox.setBounds (area.removeFromTop (24));
    area.removeFromTop (6);
    bodyView.setBounds (area.removeFromTop (118));
    // Room for the description, which paint draws from 4 below the picture and 44 high, ending 2
    // short of this gap. Change the two together.
    area.removeFromTop (50);

    // Whole pixels: a width of 400 gives columns of 66, leaving 4 unused at the right. A section
    // with fewer than six knobs keeps the same columns, so knobs line up from section to section.
    const int column = a / 6;
    for (size_t section = 0; section < 4; ++section)
    {
        sectionAreas[section] = area.removeFromTop (18);
        const auto& members = sectionKnobs[section];
        for (size_t k = 0; k < members.size(); k += 6)
        {
            auto row = area.removeFromTop (82);
            for (size_t j = k; j < std::min (members.size(), k + 6); ++j)
                knobs[(size_t) members[j]]->setBounds (row.removeFromLeft (column).reduced (3, 1));
        }
        area.removeFromTop (2);
    }
}

void VoicePanel::paint (juce::Graphics& g)
{
    const auto pixels = look::DevicePixels::of (g, *this);
    look::drawNamePlate (g, *pictures, pixels,
                         "Voice " + juce::String (clampedVoice (processor.selectedVoice) + 1).paddedLeft ('0', 2),
                         badgeArea.toFloat(), 10.5f);

    // The well is drawn slightly larger than the label on all sides, so its edge stays visible
    // around the text.
    const auto label = nameLabel.getBounds();
    look::drawInset (g, *pictures, pixels,
                     juce::Rectangle<int> (label.getX() - 2, label.getY() - 1, label.getWidth() + 4,
                                           label.getHeight() + 2).toFloat(), 5.0f);

    g.setColour (look::Palette::textDim);
    // Three lines at the full 11.5 need 34.5 of the 44 pixels.
    drawDescription (g, description,
                     { 18.0f, (float) bodyView.getBottom() + 4.0f, (float) std::max (getWidth() - 36, 0), 44.0f }, 3);

    // Uses the areas stored by the last resized, which must have run for the titles to have a
    // place.
    for (size_t section = 0; section < 4; ++section)
        look::drawSectionTitle (g, *pictures, pixels, sectionTitles[section],
                                sectionAreas[section].toFloat().withSizeKeepingCentre (
                                    (float) sectionAreas[section].getWidth(), 16.0f));
}

} // namespace tambrel
