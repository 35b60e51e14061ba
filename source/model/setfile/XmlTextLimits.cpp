/*
 * Measures XML text against the bounds in xmlLimits without building a tree from it. A byte count
 * of the whole text comes first, then one forward walk in which withinLimits drives the helpers
 * and they all move a single shared input position. Two flags carry the outcome: outOfData says
 * the text ended, overLimit that a bound was passed, and only the second makes the answer false.
 * Malformed text can therefore pass, since the question is size and not correctness. A scan object
 * serves one text, because its position and counts are never reset.
 */
#include "model/setfile/XmlTextLimits.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>

namespace tambrel
{

namespace
{
using Chars = juce::String::CharPointerType;

// The parser's name characters: letters, digits and "_-:.". Most are ASCII, which is
// answered without the locale's tables.
bool isNameChar (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == ':' || c == '.';
    return juce::CharacterFunctions::isLetterOrDigit (c);
}

// The parser's white space, the same way.
bool isWhiteSpace (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return c == ' ' || (c >= '\t' && c <= '\r');
    return juce::CharacterFunctions::isWhitespace (c);
}

Chars endOfName (Chars p) noexcept
{
    // Stops at the terminator too, since 0 is no name character. An empty name comes back as p
    // itself, which is how readElementStart detects one.
    while (isNameChar (*p))
        ++p;
    return p;
}

// Follows the framework's XmlDocument through a text step by step (its header, white
// space and comments, elements, attributes, quoted values, references, text, CDATA, and
// what it does after an error), keeping count where it would build, recurse or copy.
// Nesting is a counter here where the parser has its call stack.
class XmlShapeScan
{
public:
    explicit XmlShapeScan (const juce::String& text) : input (text.getCharPointer()) {}

    bool withinLimits()
    {
        if (input.isEmpty())
            return true;

        skipHeader();

        auto start = readElementStart();
        if (start != ElementStart::open)
            return ! overLimit;

        // The root is depth 1. For a root holding an empty element and then an open one, the depth
        // goes 1, 1, 2.
        int depth = 1;

        while (depth > 0 && ! overLimit)
        {
            // One turn of the parser's loop over the children of the element at this depth.
            const auto beforeWhiteSpace = input;
            skipWhiteSpace();

            if (outOfData)
                break; // every open element ends here

            if (*input != '<')
            {
                // Goes back so that readText starts with the white space, which belongs to the run
                // of text.
                input = beforeWhiteSpace;
                if (! readText())
                    --depth;
                continue;
            }

            if (input[1] == '/')
            {
                // The name in a closing tag is not compared with the open element's. Without a '>'
                // input stays put, so the following turns meet the same "</" and close the
                // remaining depths one by one, which ends the loop.
                const int close = input.indexOf ((juce::juce_wchar) '>');
                if (close >= 0)
                    input += close + 1;
                --depth;
                continue;
            }

            if (input[1] == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                input += 9;
                skipCData();
                continue;
            }

            start = readElementStart();

            // A closed element needs no branch: it has no children to follow, so depth stays at
            // the parent's.
            if (start == ElementStart::none)
                --depth;
            else if (start == ElementStart::open && ++depth > xmlLimits::nesting)
                overLimit = true;
        }

        return ! overLimit;
    }

private:
    enum class ElementStart
    {
        none,   // no element: the parser leaves the parent
        closed, // an empty element, or one the parser gave up on
        open    // its children follow
    };

    juce::juce_wchar readNextChar() noexcept
    {
        const auto c = input.getAndAdvance();
        if (c == 0)
        {
            // Steps back onto the terminator, so that a further call returns 0 again instead of
            // reading beyond the text.
            outOfData = true;
            --input;
        }
        return c;
    }

    void skipPast (const char* end, int endLength)
    {
        // The index counts characters and input advances in characters, so endLength must be in
        // characters too. When the mark is missing, input stays where it was.
        const int found = input.indexOf (juce::CharPointer_ASCII (end));
        if (found < 0)
            outOfData = true;
        else
            input += found + endLength;
    }

    void skipHeader()
    {
        skipWhiteSpace();

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto end = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));
            if (end.isEmpty())
            {
                outOfData = true;
                return;
            }
            input = end + 2;
            skipWhiteSpace();
        }
    }

    // White space, comments and processing instructions.
    void skipWhiteSpace()
    {
        for (;;)
        {
            while (isWhiteSpace (*input))
                ++input;

            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }

            if (*input == '<' && input[1] == '!' && input[2] == '-' && input[3] == '-')
            {
                // Moves beyond the opening mark first, so that its dashes cannot serve as part of
                // the closing one, as they would in "<!-->".
                input += 4;
                skipPast ("-->", 3);
            }
            else if (*input == '<' && input[1] == '?')
            {
                input += 2;
                skipPast ("?>", 2);
            }
            else
            {
                return;
            }

            if (outOfData)
                return;
        }
    }

    void countName (Chars start, Chars end)
    {
        if (end - start > xmlLimits::nameLength)
            overLimit = true;
    }

    ElementStart readElementStart()
    {
        skipWhiteSpace();

        if (outOfData || *input != '<')
            return ElementStart::none;

        ++input;
        auto endOfTag = endOfName (input);

        if (endOfTag == input)
        {
            // White space between '<' and the name is accepted: "< Kit" is read like "<Kit".
            skipWhiteSpace();
            endOfTag = endOfName (input);

            if (endOfTag == input)
                return ElementStart::none;
        }

        countName (input, endOfTag);
        if (++elements > xmlLimits::elements)
            overLimit = true;

        input = endOfTag;
        int attributesHere = 0;

        while (! overLimit)
        {
            skipWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return ElementStart::closed;
            }

            if (c == '>')
            {
                ++input;
                return ElementStart::open;
            }

            // Also the way out at the end of the text and at a '/' without its '>'. The caller
            // carries on from this character in the parent's content.
            if (! isNameChar (c))
                return ElementStart::closed;

            const auto nameStart = input;
            const auto nameEnd = endOfName (input);
            input = nameEnd;
            skipWhiteSpace();

            if (readNextChar() != '=')
                return ElementStart::closed;

            skipWhiteSpace();

            if (*input != '"' && *input != '\'')
                return ElementStart::closed;

            // Counting waits until '=' and an opening quote have been seen, so a name given up on
            // above adds nothing.
            countName (nameStart, nameEnd);
            countAttributeName (nameStart, nameEnd);
            if (++attributesHere > xmlLimits::attributesPerElement || ++attributes > xmlLimits::attributes)
                overLimit = true;

            readQuotedValue();
        }

        return ElementStart::closed;
    }

    void countAttributeName (Chars start, Chars end)
    {
        // The set holds views into the text, not copies, so the string must outlive the scan.
        // Names are compared by bytes: "id" and "ID" are two, while a thousand uses of "id" are
        // one.
        const std::string_view name (start.getAddress(), (size_t) (end.getAddress() - start.getAddress()));
        if (attributeNames.insert (name).second && (int) attributeNames.size() > xmlLimits::distinctAttributeNames)
            overLimit = true;
    }

    void readQuotedValue()
    {
        const auto quote = readNextChar();
        int length = 0;

        while (! outOfData && ! overLimit)
        {
            const auto c = readNextChar();

            if (c == quote)
                break;

            --input;

            if (c == '&')
            {
                readReference();
                ++length;
            }
            else
            {
                // Walked in bytes: values are most of a set's text, and the quote, '&' and
                // the end are single bytes. A character is counted at its first byte.
                const char* p = input.getAddress();

                for (;; ++p)
                {
                    const char byte = *p;

                    // In UTF-8 the bytes of a multi-byte character are all 0x80 or above, so a
                    // quote or '&' is never found inside one.
                    if (byte == (char) quote)
                    {
                        input = Chars (p + 1);
                        return;
                    }

                    if (byte == '&')
                        break;

                    if (byte == 0)
                    {
                        outOfData = true;
                        break;
                    }

                    // A byte of the form 10xxxxxx continues a character. With 0xC3 0xA9, one
                    // character, the mask gives 0xC0 for the first byte, which is counted, and
                    // 0x80 for the second, which is not.
                    if (((uint8_t) byte & 0xc0) != 0x80 && ++length > xmlLimits::valueLength)
                    {
                        overLimit = true;
                        input = Chars (p + 1);
                        return;
                    }
                }

                input = Chars (p);
            }

            // Needed for references, which add one each outside the byte walk.
            if (length > xmlLimits::valueLength)
                overLimit = true;
        }
    }

    // The reference at the input's '&'.
    void readReference()
    {
        ++input;

        if (++references > xmlLimits::references)
            overLimit = true;

        // The names include the ';', so a reference without it does not match. Letter case is
        // ignored.
        for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const int length = (int) std::char_traits<char>::length (name);
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                input += length;
                return;
            }
        }

        if (*input != '#')
        {
            // The length of any other entity's replacement is not known here, so the text counts
            // as over the limit.
            overLimit = true;
            return;
        }

        ++input;

        if (*input == 'x' || *input == 'X')
        {
            ++input;
            for (int digits = 0; input[0] != ';'; ++input)
                if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++digits > 8)
                    break;
            ++input;
        }
        else if (input[0] >= '0' && input[0] <= '9')
        {
            // Passes at most twelve characters before the ';' without testing that they are
            // digits; "&#65;" takes two. The end of the text returns before the step below,
            // leaving input on the terminator.
            for (int digits = 0;; ++input)
            {
                if (input[0] == 0)
                    return;
                if (input[0] == ';' || ++digits > 12)
                    break;
            }
            ++input;
        }
    }

    // A run of text between elements; false when the parser leaves the parent there.
    bool readText()
    {
        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    skipPast ("-->", 3);
                    if (outOfData)
                        return false;
                    continue;
                }
                // Leaves input on the '<' for withinLimits to tell a closing tag, CDATA or a child
                // apart.
                return true;
            }

            if (c == 0)
            {
                outOfData = true;
                return false;
            }

            if (c == '&')
            {
                readReference();
                if (overLimit)
                    return true;
                continue;
            }

            // Plain text has no count of its own; the byte limit on the whole text bounds it.
            while (*input != '<' && *input != '&' && *input != 0)
                ++input;
        }
    }

    void skipCData()
    {
        for (;; ++input)
        {
            if (*input == 0)
            {
                outOfData = true;
                return;
            }

            // The tests stop at the first mismatch, so a ']' just before the end does not lead to
            // a read past the terminator.
            if (*input == ']' && input[1] == ']' && input[2] == '>')
            {
                input += 3;
                return;
            }
        }
    }

    Chars input;
    bool outOfData = false;
    bool overLimit = false;
    // These three are totals for the whole text; the count per element is local to
    // readElementStart.
    int elements = 0;
    int attributes = 0;
    int references = 0;
    std::unordered_set<std::string_view> attributeNames;
};
} // namespace

bool xmlTextIsWithinLimits (const juce::String& text)
{
    // Done first because it is cheap and bounds the length of the walk. A text of exactly
    // textBytes passes.
    if (std::strlen (text.toRawUTF8()) > xmlLimits::textBytes)
        return false;

    return XmlShapeScan (text).withinLimits();
}

} // namespace tambrel
