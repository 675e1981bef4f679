#pragma once

// JUCE's XML parser is lenient and was written for trusted text: on some
// malformed input it never returns, and deep nesting recurses without bound.
// Text from a session or a preset file therefore passes this strict, linear
// check before it is parsed.
//
// Accepted: an optional prolog (XML declaration, processing instructions,
// comments), one root element with attributes, text, character and predefined
// entity references, CDATA, comments and processing instructions, nested at
// most maxXmlDepth deep, and only white space, comments or processing
// instructions after the root. The text must be well-formed UTF-8 (checked
// separately). Document type declarations are refused.
constexpr int maxXmlDepth = 64;

bool isWellFormedXml (const char* text, int numBytes);
