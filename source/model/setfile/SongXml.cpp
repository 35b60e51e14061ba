#include "model/setfile/SongXml.h"

#include "model/setfile/XmlTextLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tambrel
{

namespace
{
    constexpr uint32_t laneMask = (1u << numLanes) - 1u; // the sixteen lanes of "mutes" and "solos"
    constexpr int returnMuteMask = 0x7;                   // room, delay and plate returns

    //==============================================================================
    // Writing

    void setReal (juce::XmlElement& e, const char* name, double value) { e.setAttribute (name, value); }
    void setInt (juce::XmlElement& e, const char* name, int value) { e.setAttribute (name, value); }
    void setBool (juce::XmlElement& e, const char* name, bool value) { e.setAttribute (name, value ? 1 : 0); }

    bool hasContent (const Pattern& p)
    {
        if (! p.moves.empty() || p.length != 16 || p.resolution != 2 || p.fill >= 0)
            return true;

        for (const auto& lane : p.steps)
            for (const auto& step : lane)
                if (step.velocity != 0)
                    return true;

        return false;
    }

    bool laneIsWritten (const Pattern& p, int lane)
    {
        if (p.laneLength[(size_t) lane] != 0)
            return true;

        const auto& steps = p.steps[(size_t) lane];
        return std::any_of (steps.begin(), steps.end(), [] (const Step& s) { return ! s.isDefault(); });
    }

    // "index:velocity:chance:repeats:nudge:strike:flags", flags = flam + 2 x dead.
    juce::String stepToken (int index, const Step& s)
    {
        const int flags = (s.flam ? 1 : 0) + (s.dead ? 2 : 0);
        return juce::String (index) + ":" + juce::String ((int) s.velocity) + ":" + juce::String ((int) s.chance)
             + ":" + juce::String ((int) s.repeats) + ":" + juce::String ((int) s.nudge)
             + ":" + juce::String ((int) s.strike) + ":" + juce::String (flags);
    }

    juce::String laneSteps (const Pattern& p, int lane)
    {
        juce::String text;
        const auto& steps = p.steps[(size_t) lane];

        for (int i = 0; i < maxSteps; ++i)
        {
            if (steps[(size_t) i].isDefault())
                continue;

            if (text.isNotEmpty())
                text << " ";

            text << stepToken (i, steps[(size_t) i]);
        }

        return text;
    }

    // A body or exciter out of range has no name; writing the first entry
    // keeps a broken document saveable and reads back as what a reader of
    // an unknown name would make of it anyway.
    const char* nameOrFirst (const char* const* names, int count, int index)
    {
        return names[index >= 0 && index < count ? index : 0];
    }

    void writePattern (juce::XmlElement& root, const Pattern& p, int index)
    {
        auto* e = root.createNewChildElement ("Pattern");
        setInt (*e, "index", index);
        setInt (*e, "length", p.length);
        setInt (*e, "res", p.resolution);
        setInt (*e, "beatsPerBar", p.beatsPerBar);
        setInt (*e, "swing", p.swing);
        setInt (*e, "fill", p.fill);

        // Children are put in front, last first: appending walks the whole list each time,
        // which with the most moves a set can hold kept a save busy for over 20 seconds.
        for (auto m = p.moves.rbegin(); m != p.moves.rend(); ++m)
        {
            // A move without a valid parameter has no key; the reader would drop it.
            if (m->param < 0 || m->param >= param::count)
                continue;

            auto* move = new juce::XmlElement ("Move");
            setInt (*move, "voice", m->lane);
            setInt (*move, "step", m->step);
            move->setAttribute ("param", voiceParamTable[m->param].key);
            setReal (*move, "value", (double) m->value);
            e->prependChildElement (move);
        }

        for (int lane = numLanes; --lane >= 0;)
        {
            if (! laneIsWritten (p, lane))
                continue;

            auto* row = new juce::XmlElement ("Row");
            setInt (*row, "voice", lane);
            setInt (*row, "length", p.laneLength[(size_t) lane]);
            row->setAttribute ("steps", laneSteps (p, lane));
            e->prependChildElement (row);
        }
    }

    //==============================================================================
    // Reading

    using Chars = juce::String::CharPointerType;

    // parseXmlInt of the text from start up to end.
    int parseXmlIntIn (Chars p, Chars end) noexcept
    {
        while (p != end && juce::CharacterFunctions::isWhitespace (*p))
            ++p;

        const bool negative = p != end && *p == '-';

        if (negative)
            ++p;

        // Saturating keeps an absurdly long number "very large" (it is clamped
        // afterwards) where the framework's reader would wrap or overflow.
        constexpr int64_t limit = (int64_t) std::numeric_limits<int>::max() + 1;
        int64_t value = 0;

        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            value = std::min (limit, value * 10 + (int64_t) (*p - '0'));

        if (negative)
            return (int) -value;

        return (int) std::min (value, (int64_t) std::numeric_limits<int>::max());
    }

    bool tagIs (const juce::XmlElement& e, const char* name)
    {
        // Tags are matched without regard to case; compared here rather than with
        // hasTagName, which complains in debug builds about a case difference.
        return e.getTagName().equalsIgnoreCase (name);
    }

    const juce::XmlElement* firstChild (const juce::XmlElement& parent, const char* name)
    {
        for (auto* child : parent.getChildIterator())
            if (tagIs (*child, name))
                return child;

        return nullptr;
    }

    template <typename Fn>
    void forEachChild (const juce::XmlElement& parent, const char* name, Fn&& fn)
    {
        for (auto* child : parent.getChildIterator())
            if (tagIs (*child, name))
                fn (*child);
    }

    // The text of an attribute, or nothing when the element has none of that name. Asking
    // hasAttribute first would walk the attributes twice for every value, and a set holds
    // hundreds of thousands of them; only an empty text needs the second walk.
    const juce::String* attributeText (const juce::XmlElement& e, const char* name)
    {
        const auto& text = e.getStringAttribute (name);
        return text.isNotEmpty() || e.hasAttribute (name) ? &text : nullptr;
    }

    int readInt (const juce::XmlElement& e, const char* name, int defaultValue)
    {
        const auto* text = attributeText (e, name);
        return text != nullptr ? parseXmlInt (*text) : defaultValue;
    }

    int readInt (const juce::XmlElement& e, const char* name, int defaultValue, int lo, int hi)
    {
        return std::clamp (readInt (e, name, defaultValue), lo, hi);
    }

    // The framework reads "nan" and "inf" as numbers; a non-finite value would
    // pass any clamp and spread into the mix, so it counts as absent.
    double readReal (const juce::XmlElement& e, const char* name, double defaultValue)
    {
        const auto* text = attributeText (e, name);
        if (text == nullptr)
            return defaultValue;

        const double value = parseXmlReal (*text);
        return std::isfinite (value) ? value : defaultValue;
    }

    float readUnit (const juce::XmlElement& e, const char* name, float defaultValue)
    {
        return (float) std::clamp (readReal (e, name, (double) defaultValue), 0.0, 1.0);
    }

    // For the float fields that are stored unclamped: a number beyond the float
    // range would become infinity, so it counts as absent as well.
    float readFloat (const juce::XmlElement& e, const char* name, float defaultValue)
    {
        const double value = readReal (e, name, (double) defaultValue);
        return std::abs (value) <= (double) std::numeric_limits<float>::max() ? (float) value : defaultValue;
    }

    // The reader fills a default document, so a missing attribute keeps the document's own default.
    void readRootAttributes (const juce::XmlElement& root, Song& song)
    {
        song.tempo = std::clamp (readReal (root, "tempo", song.tempo), 30.0, 300.0);
        song.swing = readInt (root, "swing", song.swing, 50, 75);
        song.humanize = readUnit (root, "humanize", song.humanize);
        song.songMode = root.getBoolAttribute ("songMode", song.songMode);
        song.loopSong = root.getBoolAttribute ("loopSong", song.loopSong);
        song.roomSize = readFloat (root, "roomSize", song.roomSize);
        song.roomDamp = readFloat (root, "roomDamp", song.roomDamp);
        // A stray high bit in "solos" would silence every lane with nothing on screen to clear it.
        song.mutes = (uint32_t) readInt (root, "mutes", 0) & laneMask;
        song.solos = (uint32_t) readInt (root, "solos", 0) & laneMask;
    }

    void readEffects (const juce::XmlElement& fx, Song& song)
    {
        song.delayTime = readInt (fx, "delayTime", song.delayTime, 0, 6);
        song.delayFeedback = readUnit (fx, "delayFeedback", song.delayFeedback);
        song.delayTone = readUnit (fx, "delayTone", song.delayTone);
        song.delayPing = fx.getBoolAttribute ("delayPing", song.delayPing);
        song.plateSize = readUnit (fx, "plateSize", song.plateSize);
        song.plateTone = readUnit (fx, "plateTone", song.plateTone);
        song.roomReturn = readUnit (fx, "roomReturn", song.roomReturn);
        song.delayReturn = readUnit (fx, "delayReturn", song.delayReturn);
        song.plateReturn = readUnit (fx, "plateReturn", song.plateReturn);
        song.returnMutes = readInt (fx, "returnMutes", song.returnMutes) & returnMuteMask;
        song.glue = readUnit (fx, "glue", song.glue);
    }

    void readVoice (const juce::XmlElement& e, int index, Kit& kit)
    {
        auto& voice = kit.voices[(size_t) index];

        if (const auto* name = attributeText (e, "name"))
            kit.voiceNames[(size_t) index] = name->substring (0, maxVoiceNameLength);

        voice.body = std::max (0, findBodyIndex (e.getStringAttribute ("body").toRawUTF8()));
        voice.exciter = std::max (0, findExciterIndex (e.getStringAttribute ("exciter").toRawUTF8()));
        voice.choke = readInt (e, "choke", 0, 0, 4);

        for (int r = 0; r < param::count; ++r)
            voice.params[(size_t) r] = readUnit (e, voiceParamTable[r].key, voiceParamTable[r].defaultValue);
    }

    void readKit (const juce::XmlElement& e, Kit& kit)
    {
        kit = Kit();
        kit.name = e.getStringAttribute ("name", "Kit").substring (0, maxKitNameLength);

        int index = 0;
        forEachChild (e, "Voice", [&] (const juce::XmlElement& voice) {
            if (index < numVoices)
                readVoice (voice, index++, kit);
        });
    }

    // One "index:velocity:chance:repeats:nudge:strike:flags" token, from start up to end;
    // malformed ones are ignored. Read in place: a lane's text may hold millions of them.
    void readStepToken (Chars start, Chars end, std::array<Step, maxSteps>& steps)
    {
        constexpr int fieldCount = 7;
        std::array<int, fieldCount> field {};
        int found = 0;

        for (auto p = start;;)
        {
            auto colon = p;
            while (colon != end && *colon != ':')
                ++colon;

            field[(size_t) found++] = parseXmlIntIn (p, colon);

            if (colon == end || found == fieldCount)
                break;

            p = colon + 1;
        }

        if (found < fieldCount)
            return;

        const int index = field[0];

        if (index < 0 || index >= maxSteps)
            return;

        const int flags = field[6];
        auto& s = steps[(size_t) index];
        s.velocity = (uint8_t) std::clamp (field[1], 0, 127);
        s.chance = (uint8_t) std::clamp (field[2], 0, 100);
        s.repeats = (uint8_t) std::clamp (field[3], 1, 8);
        s.nudge = (int8_t) std::clamp (field[4], -50, 50);
        s.strike = (uint8_t) std::clamp (field[5], 0, 101);
        s.flam = (flags & 1) != 0;
        s.dead = (flags & 2) != 0;
    }

    void readRow (const juce::XmlElement& e, Pattern& p)
    {
        const auto* voice = attributeText (e, "voice");
        if (voice == nullptr)
            return;

        const int lane = parseXmlInt (*voice);

        if (lane < 0 || lane >= numLanes)
            return;

        p.laneLength[(size_t) lane] = readInt (e, "length", 0, 0, maxSteps);

        // Split at every single space: runs of spaces give empty pieces, which are ignored.
        // Walked with a pointer, so that a long text costs its length and no more.
        const auto text = e.getStringAttribute ("steps");

        for (auto start = text.getCharPointer();;)
        {
            auto end = start;
            while (! end.isEmpty() && *end != ' ')
                ++end;

            readStepToken (start, end, p.steps[(size_t) lane]);

            if (end.isEmpty())
                break;

            start = end + 1;
        }
    }

    // The row whose key a move names, or -1. A full set names one for each of its half a
    // million moves: looked up by hash, where a search of the table compares with each key.
    int paramIndexOfKey (const juce::String& key)
    {
        static const auto rowOfKey = [] {
            std::unordered_map<std::string_view, int> rows;
            for (int r = 0; r < param::count; ++r)
                rows.emplace (voiceParamTable[r].key, r);
            return rows;
        }();

        const auto found = rowOfKey.find (key.toRawUTF8());
        return found != rowOfKey.end() ? found->second : -1;
    }

    void readMove (const juce::XmlElement& e, Pattern& p)
    {
        const auto* voice = attributeText (e, "voice");
        const auto* step = attributeText (e, "step");
        if (voice == nullptr || step == nullptr)
            return;

        Move m;
        m.param = paramIndexOfKey (e.getStringAttribute ("param"));
        m.lane = parseXmlInt (*voice);
        m.step = parseXmlInt (*step);
        m.value = readUnit (e, "value", 0.0f);

        if (m.param >= 0 && m.lane >= 0 && m.lane < numLanes && m.step >= 0 && m.step < maxSteps)
            p.moves.push_back (m);
    }

    // A move of a voice, step and parameter that already has one replaces its value in
    // place, as recording a knob on that step again does: only one can mean anything.
    // This bounds a pattern at one move per voice, step and parameter, however many
    // the file repeats.
    void keepOneMovePerTarget (std::vector<Move>& moves, std::vector<int32_t>& firstOfTarget)
    {
        firstOfTarget.assign ((size_t) (numLanes * maxSteps * param::count), -1);
        std::vector<Move> kept;
        kept.reserve (std::min (moves.size(), firstOfTarget.size()));

        for (const auto& m : moves)
        {
            auto& first = firstOfTarget[(size_t) ((m.lane * maxSteps + m.step) * param::count + m.param)];
            if (first < 0)
            {
                first = (int32_t) kept.size();
                kept.push_back (m);
            }
            else
            {
                kept[(size_t) first].value = m.value;
            }
        }

        moves = std::move (kept);
    }

    void readPattern (const juce::XmlElement& e, Song& song)
    {
        const auto* indexText = attributeText (e, "index");
        if (indexText == nullptr)
            return;

        const int index = parseXmlInt (*indexText);

        if (index < 0 || index >= numPatterns)
            return;

        auto& p = song.patterns[(size_t) index];
        p.length = readInt (e, "length", 16, 1, maxSteps);
        p.resolution = readInt (e, "res", 2, 0, 4);
        p.beatsPerBar = readInt (e, "beatsPerBar", 4, 1, 16);
        p.swing = readInt (e, "swing", -1);
        p.fill = readInt (e, "fill", -1, -1, numPatterns - 1);

        // One pass over the children: rows set steps and moves add to the list, so neither
        // depends on the other's order, and a full pattern has 32,768 moves to walk past.
        for (auto* child : e.getChildIterator())
        {
            if (tagIs (*child, "Move"))
                readMove (*child, p);
            else if (tagIs (*child, "Row"))
                readRow (*child, p);
        }
    }

    void readChain (const juce::XmlElement* chain, Song& song)
    {
        song.chain.clear();

        if (chain != nullptr)
            forEachChild (*chain, "Item", [&] (const juce::XmlElement& item) {
                if ((int) song.chain.size() < maxChainItems)
                    song.chain.push_back ({ readInt (item, "pattern", 0, 0, numPatterns - 1),
                                            readInt (item, "repeats", 1, 1, 64) });
            });

        if (song.chain.empty())
            song.chain.push_back ({ 0, 1 });
    }
} // namespace

//==============================================================================
namespace
{
    // A numeric character reference ("&#13;", "&#x1F;") must be complete and name a real
    // character: the framework's parser steps over the end of the text after an
    // unfinished hexadecimal one, and writes what it decodes without checking it.
    bool characterReferencesAreSound (const char* text) noexcept
    {
        for (const char* p = std::strstr (text, "&#"); p != nullptr; p = std::strstr (p, "&#"))
        {
            p += 2;
            const bool hex = *p == 'x' || *p == 'X';
            if (hex)
                ++p;

            uint32_t code = 0;
            int digits = 0;

            for (;; ++p)
            {
                int digit = -1;
                if (*p >= '0' && *p <= '9')
                    digit = *p - '0';
                else if (hex && *p >= 'a' && *p <= 'f')
                    digit = *p - 'a' + 10;
                else if (hex && *p >= 'A' && *p <= 'F')
                    digit = *p - 'A' + 10;

                if (digit < 0)
                    break;

                if (++digits > (hex ? 6 : 7))
                    return false;

                code = code * (hex ? 16u : 10u) + (uint32_t) digit;
            }

            if (digits == 0 || *p != ';' || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
        }

        return true;
    }
}

namespace
{
    // "<!DOCTYPE" in any letter case; looked for only where "<!" stands, as comparing
    // every character without case is slow on a large text.
    bool containsDocumentType (const char* text) noexcept
    {
        for (const char* p = std::strstr (text, "<!"); p != nullptr; p = std::strstr (p + 2, "<!"))
            if (juce::CharacterFunctions::compareIgnoreCaseUpTo (juce::CharPointer_ASCII (p + 2), juce::CharPointer_ASCII ("DOCTYPE"), 7) == 0)
                return true;

        return false;
    }
}

std::unique_ptr<juce::XmlElement> parseSongXmlText (const juce::String& text)
{
    // The framework's string iteration trusts the UTF-8 it walks: a truncated
    // multi-byte sequence makes it step past the end of the text.
    const char* raw = text.toRawUTF8();

    if (! juce::CharPointer_UTF8::isValidString (raw, (int) std::strlen (raw))
        || ! characterReferencesAreSound (raw))
        return nullptr;

    auto p = text.getCharPointer().findEndOfWhitespace();

    // The leading declaration is the only processing instruction a set file has.
    // Searched for in the bytes: a search by characters decodes every one of a text that may
    // be tens of megabytes, and in valid UTF-8 these ASCII marks are found the same way.
    const char* rest = p.getAddress();

    if (p.compareUpTo (juce::CharPointer_ASCII ("<?"), 2) == 0)
    {
        const char* end = std::strstr (rest, "?>");

        if (end == nullptr)
            return nullptr;

        rest = end + 2;
    }

    if (std::strstr (rest, "<?") != nullptr || containsDocumentType (raw))
        return nullptr;

    // Deep nesting would overflow the parser's stack, and some shapes cost it quadratic time.
    if (! xmlTextIsWithinLimits (text))
        return nullptr;

    return juce::parseXML (text);
}

int parseXmlInt (const juce::String& text) noexcept
{
    const auto start = text.getCharPointer();
    return parseXmlIntIn (start, start.findTerminatingNull());
}

double parseXmlReal (const juce::String& text)
{
    // One pass with a pointer: indexing a juce::String walks it from the start each time.
    constexpr int maxExponentDigits = 6;
    std::optional<juce::MemoryOutputStream> safe; // only for a number that needs it
    auto copied = text.getCharPointer();

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c != 'e' && c != 'E')
            continue;

        auto digits = p;

        if (*digits == '-' || *digits == '+')
            ++digits;

        while (*digits == '0')
            ++digits;

        auto end = digits;
        int count = 0;

        for (; juce::CharacterFunctions::isDigit (*end); ++end)
            ++count;

        if (count > maxExponentDigits)
        {
            if (! safe.has_value())
                safe.emplace();
            *safe << juce::String (copied, digits) << "999999";
            copied = end;
        }

        p = end;
    }

    if (! safe.has_value())
        return text.getDoubleValue();

    *safe << juce::String (copied);
    return safe->toString().getDoubleValue();
}

std::unique_ptr<juce::XmlElement> writeSongXml (const Song& song)
{
    auto root = std::make_unique<juce::XmlElement> ("Tambrel");
    setInt (*root, "version", 1);
    setReal (*root, "tempo", song.tempo);
    setInt (*root, "swing", song.swing);
    setReal (*root, "humanize", (double) song.humanize);
    setBool (*root, "songMode", song.songMode);
    setBool (*root, "loopSong", song.loopSong);
    setReal (*root, "roomSize", (double) song.roomSize);
    setReal (*root, "roomDamp", (double) song.roomDamp);
    setInt (*root, "mutes", (int) song.mutes);
    setInt (*root, "solos", (int) song.solos);

    auto* fx = root->createNewChildElement ("Effects");
    setInt (*fx, "delayTime", song.delayTime);
    setReal (*fx, "delayFeedback", (double) song.delayFeedback);
    setReal (*fx, "delayTone", (double) song.delayTone);
    setBool (*fx, "delayPing", song.delayPing);
    setReal (*fx, "plateSize", (double) song.plateSize);
    setReal (*fx, "plateTone", (double) song.plateTone);
    setReal (*fx, "roomReturn", (double) song.roomReturn);
    setReal (*fx, "delayReturn", (double) song.delayReturn);
    setReal (*fx, "plateReturn", (double) song.plateReturn);
    setInt (*fx, "returnMutes", song.returnMutes);
    setReal (*fx, "glue", (double) song.glue);

    auto* kit = root->createNewChildElement ("Kit");
    kit->setAttribute ("name", song.kit.name);

    for (int i = 0; i < numVoices; ++i)
    {
        const auto& v = song.kit.voices[(size_t) i];
        auto* voice = kit->createNewChildElement ("Voice");
        voice->setAttribute ("name", song.kit.voiceNames[(size_t) i]);
        voice->setAttribute ("body", nameOrFirst (bodyNames, bodyCount, v.body));
        voice->setAttribute ("exciter", nameOrFirst (exciterNames, exciterCount, v.exciter));
        setInt (*voice, "choke", v.choke);

        for (int r = 0; r < param::count; ++r)
            setReal (*voice, voiceParamTable[r].key, (double) v.params[(size_t) r]);
    }

    for (int i = 0; i < numPatterns; ++i)
        if (hasContent (song.patterns[(size_t) i]))
            writePattern (*root, song.patterns[(size_t) i], i);

    auto* chain = root->createNewChildElement ("Chain");

    for (const auto& item : song.chain)
    {
        auto* e = chain->createNewChildElement ("Item");
        setInt (*e, "pattern", item.pattern);
        setInt (*e, "repeats", item.repeats);
    }

    return root;
}

bool readSongXml (const juce::XmlElement& root, Song& song)
{
    if (! tagIs (root, "Tambrel"))
        return false;

    // A default document is over 100 kB: build it on the heap rather than on a
    // host thread's stack, which may be small.
    song = *std::make_unique<Song>();

    readRootAttributes (root, song);

    if (auto* fx = firstChild (root, "Effects"))
        readEffects (*fx, song);

    if (auto* kit = firstChild (root, "Kit"))
        readKit (*kit, song.kit);

    forEachChild (root, "Pattern", [&] (const juce::XmlElement& e) { readPattern (e, song); });

    std::vector<int32_t> firstOfTarget;
    for (auto& p : song.patterns)
        if (! p.moves.empty())
            keepOneMovePerTarget (p.moves, firstOfTarget);

    readChain (firstChild (root, "Chain"), song);
    return true;
}

} // namespace tambrel
