/*
 * Turns the promises of the set-file code into hard stops, so that a fuzzing run ends at the first
 * broken one. Each check goes through one helper that prints a label and aborts. Range checks walk
 * a Song from its global settings through voices, patterns and chain. The round trip writes a
 * Song, parses and reads the text, and writes it again. The tree check recurses over parsed XML,
 * testing local limits on the way and the totals at the end.
 */
#include "FuzzChecks.h"

#include "model/setfile/SongXml.h"
#include "model/setfile/XmlTextLimits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace tambrel::fuzz
{

namespace
{
    // abort works in builds where assert is compiled out, and the label printed first tells which
    // rule broke. Since it does not return, code after a require may rely on its condition.
    void require (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "document check failed: %s\n", what);
            std::abort();
        }
    }

    // Both ends are included, and NaN fails because its comparisons are false, so unit() rejects
    // NaN too. All three arguments must have one type, which is why callers cast narrower fields
    // to int.
    template <typename T>
    bool within (T value, T lo, T hi) { return value >= lo && value <= hi; }

    bool unit (float value) { return within (value, 0.0f, 1.0f); }
}

void checkDocumentRanges (const Song& s)
{
    require (std::isfinite (s.tempo) && within (s.tempo, 30.0, 300.0), "tempo");
    require (within (s.swing, 50, 75), "swing");
    require (unit (s.humanize), "humanize");
    // Only finiteness is demanded here; unlike the plate size, these two are not held to 0 to 1.
    require (std::isfinite (s.roomSize) && std::isfinite (s.roomDamp), "room size and damping finite");
    require (s.mutes <= 0xffffu && s.solos <= 0xffffu, "mute and solo masks");
    require (within (s.delayTime, 0, 6), "delay time");
    require (unit (s.delayFeedback) && unit (s.delayTone) && unit (s.plateSize) && unit (s.plateTone)
                 && unit (s.roomReturn) && unit (s.delayReturn) && unit (s.plateReturn) && unit (s.glue),
             "effect settings");
    require (within (s.returnMutes, 0, 7), "return mutes");

    for (const auto& v : s.kit.voices)
    {
        require (within (v.body, 0, (int) bodyCount - 1), "body");
        require (within (v.exciter, 0, (int) exciterCount - 1), "exciter");
        require (within (v.choke, 0, 4), "choke");

        for (float p : v.params)
            require (unit (p), "voice parameter");
    }

    for (const auto& p : s.patterns)
    {
        require (within (p.length, 1, 64) && within (p.resolution, 0, 4) && within (p.beatsPerBar, 1, 16),
                 "pattern header");
        require (within (p.fill, -1, 15), "fill");

        // 0 is accepted for a lane, although the pattern's own length starts at 1.
        for (int len : p.laneLength)
            require (within (len, 0, 64), "lane length");

        for (const auto& lane : p.steps)
            for (const auto& st : lane)
                require (st.velocity <= 127 && st.chance <= 100 && within ((int) st.repeats, 1, 8)
                             && within ((int) st.nudge, -50, 50) && st.strike <= 101,
                         "step");

        for (const auto& m : p.moves)
            require (within (m.lane, 0, 15) && within (m.step, 0, 63) && within (m.param, 0, (int) param::count - 1)
                         && unit (m.value),
                     "move");
    }

    // Checked on its own because the loop below would pass an empty chain without a word.
    require (! s.chain.empty(), "chain not empty");

    for (const auto& item : s.chain)
        require (within (item.pattern, 0, 15) && within (item.repeats, 1, 64), "chain item");
}

void checkRoundTrip (const Song& song)
{
    // Texts are compared instead of Song fields: a written value that reading changes comes out as
    // different text. The null check on the tree has to come before it is dereferenced.
    const auto text = writeSongXml (song)->toString();
    const auto tree = juce::parseXML (text);
    require (tree != nullptr, "written text parses");

    auto back = std::make_unique<Song>();
    require (readSongXml (*tree, *back), "written root is accepted");
    require (writeSongXml (*back)->toString() == text, "write, read and write give the same text");
}

namespace
{
    // One instance is passed by reference through the whole recursion. The set counts an attribute
    // name once, however many elements repeat it.
    struct TreeCount
    {
        int elements = 0;
        int attributes = 0;
        std::set<juce::String> names;
    };

    void countTree (const juce::XmlElement& e, int depth, TreeCount& count)
    {
        // Tested before going into the children, so the recursion stops at the first level past
        // the limit.
        require (depth <= xmlLimits::nesting, "nesting within the limit");
        require (e.getTagName().length() <= xmlLimits::nameLength, "element name within the limit");
        require (e.getNumAttributes() <= xmlLimits::attributesPerElement, "attributes of an element within the limit");
        ++count.elements;
        count.attributes += e.getNumAttributes();

        for (int i = 0; i < e.getNumAttributes(); ++i)
        {
            require (e.getAttributeName (i).length() <= xmlLimits::nameLength, "attribute name within the limit");
            require (e.getAttributeValue (i).length() <= xmlLimits::valueLength, "attribute value within the limit");
            count.names.insert (e.getAttributeName (i));
        }

        // Text nodes are skipped, so they add neither to the element count nor to the depth.
        for (auto* child : e.getChildIterator())
            if (! child->isTextElement())
                countTree (*child, depth + 1, count);
    }
}

void checkTreeWithinLimits (const juce::XmlElement& root)
{
    TreeCount count;
    // The root counts as depth 1 and its children as 2. The totals below are known only when this
    // walk has finished.
    countTree (root, 1, count);
    require (count.elements <= xmlLimits::elements, "elements within the limit");
    require (count.attributes <= xmlLimits::attributes, "attributes within the limit");
    require ((int) count.names.size() <= xmlLimits::distinctAttributeNames, "attribute names within the limit");
}

} // namespace tambrel::fuzz
