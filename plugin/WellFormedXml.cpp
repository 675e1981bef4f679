/*
 * Checks a byte range against a strict subset of XML in one forward pass. A Checker holds a cursor
 * p and an end pointer, and document() walks the prolog, the root element and what trails it,
 * requiring the cursor to stop exactly at the end. Each grammar rule is a member that advances p
 * on success and returns false at the first violation, and nothing moves the cursor back. Nesting
 * is tracked on an explicit stack of open tag names, held as pointer and length into the unchanged
 * text and capped at maxXmlDepth.
 */
#include "plugin/WellFormedXml.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace
{
class Checker
{
public:
    // end points one past the last byte; isWellFormedXml builds a Checker only for non-null text
    // with a positive size.
    Checker (const char* text, int numBytes) : p (text), end (text + numBytes) {}

    bool document()
    {
        if (! misc())
            return false;

        if (! element())
            return false;

        // The cursor must stop exactly at the end: "<a/>x" fails because misc stops at the stray
        // x.
        return misc() && p == end;
    }

private:
    const char* p;
    const char* end;

    bool atEnd() const noexcept { return p >= end; }
    bool startsWith (const char* word) const noexcept
    {
        const auto length = (std::ptrdiff_t) std::strlen (word);
        // The length test comes first, so memcmp never reads past end.
        return end - p >= length && std::memcmp (p, word, (size_t) length) == 0;
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // Every byte from 0x80 up counts as a name character, so UTF-8 names pass without decoding;
    // digits, '-' and '.' may only follow the first character.
    static bool isNameStart (char c) noexcept
    {
        const auto u = (unsigned char) c;
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
    }

    static bool isNameChar (char c) noexcept
    {
        const auto u = (unsigned char) c;
        return isNameStart (c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
    }

    void skipSpace() noexcept
    {
        while (! atEnd() && isSpace (*p))
            ++p;
    }

    // Moves past the next occurrence of terminator; false when there is none.
    bool skipPast (const char* terminator) noexcept
    {
        const auto length = (std::ptrdiff_t) std::strlen (terminator);
        // Scans byte by byte while enough bytes remain for a match; on failure the cursor is left
        // at end.
        for (; end - p >= length; ++p)
            if (std::memcmp (p, terminator, (size_t) length) == 0)
            {
                p += length;
                return true;
            }
        p = end;
        return false;
    }

    // start and length point into the text; nothing is copied.
    bool name (const char*& start, std::ptrdiff_t& length) noexcept
    {
        if (atEnd() || ! isNameStart (*p))
            return false;

        start = p;
        while (! atEnd() && isNameChar (*p))
            ++p;
        length = p - start;
        return true;
    }

    // Both callers have already matched the opener with startsWith, so the jumps of 4 and 2 bytes
    // stay inside the text.
    bool comment() noexcept { p += 4; return skipPast ("-->"); }
    bool processingInstruction() noexcept { p += 2; return skipPast ("?>"); }

    // White space, comments and processing instructions.
    bool misc() noexcept
    {
        // Loops because white space, comments and processing instructions may alternate. It
        // succeeds at the first other byte or at the end, leaving that byte for the caller. A
        // document type declaration is not matched here, and element() then refuses it because a
        // name cannot start with '!'.
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
            {
                if (! comment())
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! processingInstruction())
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool reference() noexcept
    {
        ++p; // '&'
        const char* start = p;

        if (! atEnd() && *p == '#')
        {
            ++p;
            // Only a lowercase 'x' marks hex; a decimal reference accepts only 0-9.
            const bool hex = ! atEnd() && *p == 'x';
            if (hex)
                ++p;

            const char* digits = p;
            while (! atEnd() && (std::isdigit ((unsigned char) *p) || (hex && std::isxdigit ((unsigned char) *p))))
                ++p;

            // A numeric reference needs one to eight digits, so "&#;" and "&#123456789;" are both
            // refused.
            if (p == digits || p - digits > 8)
                return false;
        }
        else
        {
            std::ptrdiff_t length = 0;
            if (! name (start, length))
                return false;

            // Only these five names are known, so a named reference such as "&nbsp;" is refused.
            static const char* const predefined[] = { "lt", "gt", "amp", "quot", "apos" };
            bool known = false;
            for (const auto* entity : predefined)
                known = known || ((std::ptrdiff_t) std::strlen (entity) == length && std::memcmp (entity, start, (size_t) length) == 0);

            if (! known)
                return false;
        }

        // Both kinds of reference must end in ';', so a bare "&amp" fails.
        if (atEnd() || *p != ';')
            return false;

        ++p;
        return true;
    }

    bool attributeValue() noexcept
    {
        if (atEnd() || (*p != '"' && *p != '\''))
            return false;

        // Either quote may open the value, and only the same byte closes it, so 'a"b' is a single
        // value.
        const char quote = *p++;

        while (! atEnd() && *p != quote)
        {
            // A raw '<' is refused inside a value, and each '&' must start a valid reference.
            if (*p == '<')
                return false;

            if (*p == '&')
            {
                if (! reference())
                    return false;
            }
            else
            {
                ++p;
            }
        }

        if (atEnd())
            return false;

        ++p;
        return true;
    }

    // A start tag after its '<': name, attributes, then '>' or '/>'.
    bool startTag (const char*& tagName, std::ptrdiff_t& tagLength, bool& empty) noexcept
    {
        if (! name (tagName, tagLength))
            return false;

        for (;;)
        {
            // Read before skipSpace, so an attribute is accepted only after white space: in <a
            // b="1"c="2"> the second attribute is refused.
            const bool spaced = ! atEnd() && isSpace (*p);
            skipSpace();

            // White space may come before the close, as in <a /> or <a >.
            if (startsWith ("/>"))
            {
                p += 2;
                empty = true;
                return true;
            }

            if (startsWith (">"))
            {
                ++p;
                empty = false;
                return true;
            }

            const char* attribute = nullptr;
            std::ptrdiff_t attributeLength = 0;
            if (! spaced || ! name (attribute, attributeLength))
                return false;

            skipSpace();
            if (atEnd() || *p != '=')
                return false;
            ++p;
            skipSpace();

            if (! attributeValue())
                return false;
        }
    }

    // The root element and everything inside it, without recursion.
    bool element()
    {
        struct Open { const char* name; std::ptrdiff_t length; };
        std::vector<Open> open;

        // The root must start at the cursor, since misc has already skipped the prolog.
        if (atEnd() || *p != '<')
            return false;

        ++p;
        Open root {};
        bool empty = false;
        if (! startTag (root.name, root.length, empty))
            return false;

        // An empty root such as <a/> is the whole element, so no stack is needed.
        if (empty)
            return true;

        open.push_back (root);

        // Each pass consumes one construct or one text byte. The loop ends when the root's closing
        // tag pops the stack, or fails at end of input with elements still open.
        while (! open.empty())
        {
            if (atEnd())
                return false;

            if (*p == '&')
            {
                if (! reference())
                    return false;
            }
            else if (startsWith ("]]>"))
            {
                // "]]>" is refused in text; it is tested before the plain-byte branch because it
                // starts with ']'.
                return false;
            }
            else if (*p != '<')
            {
                ++p;
            }
            else if (startsWith ("<!--"))
            {
                if (! comment())
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                // Skips "<![CDATA[" and accepts everything up to "]]>" unchecked.
                p += 9;
                if (! skipPast ("]]>"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! processingInstruction())
                    return false;
            }
            else if (startsWith ("</"))
            {
                p += 2;
                const char* closing = nullptr;
                std::ptrdiff_t length = 0;
                if (! name (closing, length))
                    return false;

                const auto& top = open.back();
                // The closing name must equal the innermost open name byte for byte, so <a><b></a>
                // fails here.
                if (length != top.length || std::memcmp (closing, top.name, (size_t) length) != 0)
                    return false;

                // White space is allowed between the closing name and '>'.
                skipSpace();
                if (atEnd() || *p != '>')
                    return false;

                ++p;
                open.pop_back();
            }
            else
            {
                // Any other '<' opens a child; a '<!' that is neither a comment nor CDATA fails in
                // startTag because '!' cannot start a name.
                ++p;
                Open child {};
                if (! startTag (child.name, child.length, empty))
                    return false;

                if (! empty)
                {
                    // The root counts as one, so at most maxXmlDepth non-empty elements are open
                    // at once; an empty child tag opens nothing and is not counted.
                    if ((int) open.size() >= maxXmlDepth)
                        return false;

                    open.push_back (child);
                }
            }
        }

        return true;
    }
};
} // namespace

bool isWellFormedXml (const char* text, int numBytes)
{
    // Null or empty text is never well-formed.
    if (text == nullptr || numBytes <= 0)
        return false;

    return Checker (text, numBytes).document();
}
