/*
 * Tests isWellFormedXml against a table of texts and their expected verdicts. It also checks a
 * null pointer, the inclusive nesting limit maxXmlDepth, and that the given length, not a
 * terminating null, bounds the read.
 */
#include "plugin/WellFormedXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// One table row: the input text and whether it should be accepted.
struct Case
{
    const char* text;
    bool wellFormed;
};

// Accepted rows cover a prolog, comments, CDATA, processing instructions and character references.
// Refused rows cover empty or blank text, bad structure or attributes, unknown entities, a stray
// "]]>", DOCTYPE entities and unclosed sections.
const Case cases[] = {
    { "<a/>", true },
    { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<quorviPatch version=\"1.0\">\r\n  <DeviceName>Vorlake Halvendrick</DeviceName>\r\n</quorviPatch>\r\n", true },
    { "<!-- c --><a b='1' c = \"&amp;&#65;&#x41;\"><![CDATA[<x>]]><?pi x?>t&lt;</a>  <!-- after -->", true },
    { "<a><b><c/></b></a>", true },
    { "", false },
    { "   ", false },
    { "<a>", false },                                    // never closed
    { "<a></b>", false },                                // wrong closing tag
    { "<a/><b/>", false },                               // two roots
    { "<a b=\"1\"c=\"2\"/>", false },                     // attributes run together
    { "<a b=1/>", false },                               // unquoted value
    { "<a b=\"<\"/>", false },
    { "<a>&unknown;</a>", false },
    { "<a>&#;</a>", false },
    { "<a>x]]>y</a>", false },
    { "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false },
    { "<a><!-- never closed </a>", false },
    { "<a><![CDATA[ never closed </a>", false },
    // A document that made the framework's own parser loop for ever.
    { "\r\n\r\n<iP>\r\n  <DeviceNag=\"UTF-8\"?<?xml\"trrsioabiel>\r\n   =\"trg=\"UTF-8\"?>\r\n\r\n-quorel>\r\n   =\"tr", false },
};
} // namespace

TEST (WellFormedXml, AcceptsWellFormedTextAndRefusesTheRest)
{
    for (const auto& c : cases)
        EXPECT_EQ (isWellFormedXml (c.text, (int) std::strlen (c.text)), c.wellFormed) << c.text;

    // A null text must be refused even with a nonzero length.
    EXPECT_FALSE (isWellFormedXml (nullptr, 10));
}

TEST (WellFormedXml, BoundsNestingAndReadsNothingPastTheGivenLength)
{
    // Builds depth nested elements, so depth 2 gives "<e><e></e></e>".
    auto nested = [] (int depth)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e>";
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };

    // Exactly maxXmlDepth levels pass and one more fails, so the limit is inclusive.
    const auto deepest = nested (maxXmlDepth);
    const auto tooDeep = nested (maxXmlDepth + 1);
    EXPECT_TRUE (isWellFormedXml (deepest.data(), (int) deepest.size()));
    EXPECT_FALSE (isWellFormedXml (tooDeep.data(), (int) tooDeep.size()));

    // The closing '>' lies beyond the given length.
    const char text[] = "<a></a>";
    // Length 6 cuts the text at "<a></a", so accepting it would mean reading past the given
    // length.
    EXPECT_FALSE (isWellFormedXml (text, 6));
}
