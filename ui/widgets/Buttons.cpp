#include "ui/widgets/Buttons.h"

namespace Quorvi::Button
{
namespace
{
// The six state images of a button, as SVG documents.
struct SvgImages
{
    juce::String normal, over, down, normalOn, overOn, downOn;
};

std::unique_ptr<juce::Drawable> drawableFromSvg (const juce::String& svgText)
{
    if (auto document = juce::parseXML (svgText))
        return juce::Drawable::createFromSVG (*document);

    jassertfalse;
    return nullptr;
}

void setSvgImages (juce::DrawableButton& button, const SvgImages& svg)
{
    const auto normal = drawableFromSvg (svg.normal);
    const auto over = drawableFromSvg (svg.over);
    const auto down = drawableFromSvg (svg.down);
    const auto normalOn = drawableFromSvg (svg.normalOn);
    const auto overOn = drawableFromSvg (svg.overOn);
    const auto downOn = drawableFromSvg (svg.downOn);

    button.setImages (normal.get(), over.get(), down.get(), nullptr, normalOn.get(), overOn.get(), downOn.get(),
                      nullptr);
}

// Buttons whose look does not change with their toggle state.
void setSvgImages (juce::DrawableButton& button, const juce::String& normal, const juce::String& over,
                   const juce::String& down)
{
    setSvgImages (button, { normal, over, down, normal, over, down });
}

juce::String svgDocument (int width, int height, const juce::String& body)
{
    const auto w = juce::String (width);
    const auto h = juce::String (height);
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" + w + R"(" height=")" + h + R"(" viewBox="0 0 )"
         + w + " " + h + R"(">)" + body + "</svg>";
}

// Fills: grey, white under the mouse, faded grey while pressed.
constexpr const char* greyFill = R"(fill="#a5a4a4")";
constexpr const char* whiteFill = R"(fill="#fff")";
constexpr const char* pressedFill = R"(fill="#a5a4a4" fill-opacity="0.4")";

// An unfilled rectangle over the whole document: the button fits the bounds
// of what an image contains, so this keeps the full frame, margins included.
constexpr const char* frame30 = R"(<rect x="0" y="0" width="30" height="30" fill="none"/>)";

// Arrows, 12 x 14. The pressed forward arrow sits flush left, as if pushed.
constexpr const char* rightArrow = "11.029,7 0.971,14 0.971,0";
constexpr const char* rightArrowPressed = "10.058,7 0,14 0,0";
constexpr const char* leftArrow = "0.971,7 11.029,14 11.029,0";

juce::String arrow (const char* points, const char* fill, int width = 12)
{
    return svgDocument (width, 14, R"(<polygon points=")" + juce::String (points) + "\" " + fill + "/>");
}

// Cog, 30 x 30: eight teeth of radius 11 over a root circle of radius 8 around
// (15,15), with a hole of radius 4.
constexpr const char* cog = "M13.132,7.221L13.469,4.107A11,11 0 0,1 16.531,4.107L16.868,7.221A8,8 0 0,1 19.180,8.179"
                            "L21.620,6.215A11,11 0 0,1 23.785,8.380L21.821,10.820A8,8 0 0,1 22.779,13.132"
                            "L25.893,13.469A11,11 0 0,1 25.893,16.531L22.779,16.868A8,8 0 0,1 21.821,19.180"
                            "L23.785,21.620A11,11 0 0,1 21.620,23.785L19.180,21.821A8,8 0 0,1 16.868,22.779"
                            "L16.531,25.893A11,11 0 0,1 13.469,25.893L13.132,22.779A8,8 0 0,1 10.820,21.821"
                            "L8.380,23.785A11,11 0 0,1 6.215,21.620L8.179,19.180A8,8 0 0,1 7.221,16.868"
                            "L4.107,16.531A11,11 0 0,1 4.107,13.469L7.221,13.132A8,8 0 0,1 8.179,10.820"
                            "L6.215,8.380A11,11 0 0,1 8.380,6.215L10.820,8.179A8,8 0 0,1 13.132,7.221Z"
                            "M19,15A4,4 0 1,0 11,15A4,4 0 1,0 19,15Z";

// The same cog turned by half a tooth pitch, so that it seems to move under the mouse.
constexpr const char* cogTurned = "M16.251,7.098L17.754,4.350A11,11 0 0,1 20.583,5.522L19.702,8.528A8,8 0 0,1 21.472,10.298"
                                  "L24.478,9.417A11,11 0 0,1 25.650,12.246L22.902,13.749A8,8 0 0,1 22.902,16.251"
                                  "L25.650,17.754A11,11 0 0,1 24.478,20.583L21.472,19.702A8,8 0 0,1 19.702,21.472"
                                  "L20.583,24.478A11,11 0 0,1 17.754,25.650L16.251,22.902A8,8 0 0,1 13.749,22.902"
                                  "L12.246,25.650A11,11 0 0,1 9.417,24.478L10.298,21.472A8,8 0 0,1 8.528,19.702"
                                  "L5.522,20.583A11,11 0 0,1 4.350,17.754L7.098,16.251A8,8 0 0,1 7.098,13.749"
                                  "L4.350,12.246A11,11 0 0,1 5.522,9.417L8.528,10.298A8,8 0 0,1 10.298,8.528"
                                  "L9.417,5.522A11,11 0 0,1 12.246,4.350L13.749,7.098A8,8 0 0,1 16.251,7.098Z"
                                  "M19,15A4,4 0 1,0 11,15A4,4 0 1,0 19,15Z";

juce::String gear (const char* path, const char* fill)
{
    return svgDocument (30, 30, juce::String (frame30) + R"(<path fill-rule="evenodd" )" + fill + R"( d=")" + path
                                    + R"("/>)");
}

// Menu, 20 x 20: three rounded bars.
juce::String hamburger (const char* fill)
{
    juce::String bars;

    for (auto y : { "0", "8.276", "16.552" })
        bars << R"(<rect x="0" y=")" << y << R"(" width="19.99" height="3.448" rx="0.69" ry="0.69"/>)";

    return svgDocument (20, 20, "<g " + juce::String (fill) + ">" + bars + "</g>");
}

// The maker's mark, 30 x 30: three rising facets leaning right.
juce::String logoOutline()
{
    return svgDocument (30, 30, juce::String (frame30)
                                    + R"(<g fill="none" stroke="#a5a4a4" stroke-width="1" stroke-linejoin="round">)"
                                      R"(<polygon points="2,25 7,25 9,17 4,17"/>)"
                                      R"(<polygon points="9.5,25 14.5,25 18,11 13,11"/>)"
                                      R"(<polygon points="17,25 22,25 27,5 22,5"/>)"
                                      "</g>");
}

// The mark filled: each facet cut along its diagonal into a left piece
// (bottom-left, top-left, bottom-right) and a right piece (bottom-right,
// top-left, top-right), lighter on the left, so that it reads as a folded, lit
// surface. colours: left and right piece of facets 1, 2, 3. A thin stroke in
// each piece's own colour closes the hairline seam antialiasing leaves on the
// diagonal.
juce::String logoFilled (const char* const (&colours)[6], const char* transform)
{
    const char* pieces[] = { "2,25 4,17 7,25",   "7,25 4,17 9,17",   "9.5,25 13,11 14.5,25",
                             "14.5,25 13,11 18,11", "17,25 22,5 22,25", "22,25 22,5 27,5" };

    juce::String body (frame30);
    body << R"(<g stroke-width="0.3" stroke-linejoin="round" transform=")" << transform << R"(">)";

    for (int i = 0; i < 6; ++i)
        body << R"(<polygon points=")" << pieces[i] << R"(" fill=")" << colours[i] << R"(" stroke=")" << colours[i]
             << R"("/>)";

    return svgDocument (30, 30, body + "</g>");
}

constexpr const char* warmShades[] = { "rgb(208,60,40)", "rgb(168,38,35)", "rgb(223,72,42)",
                                       "rgb(175,41,36)", "rgb(240,85,43)", "rgb(208,60,40)" };
constexpr const char* greyShades[] = { "rgb(148,148,148)", "rgb(102,102,102)", "rgb(184,184,184)",
                                       "rgb(117,117,117)", "rgb(204,204,204)", "rgb(161,161,161)" };
} // namespace

Copy::Copy() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setSvgImages (*this, { arrow (rightArrow, greyFill), arrow (rightArrow, whiteFill), arrow (rightArrowPressed, pressedFill),
                           arrow (leftArrow, greyFill), arrow (leftArrow, whiteFill), arrow (leftArrow, pressedFill) });
}

Gear::Gear() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setSvgImages (*this, gear (cog, greyFill), gear (cogTurned, whiteFill), gear (cog, pressedFill));
}

Hamburger::Hamburger() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setSvgImages (*this, hamburger (greyFill), hamburger (whiteFill), hamburger (pressedFill));
}

Logo::Logo() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    // Pressed, the mark shrinks a little about its centre.
    setSvgImages (*this, logoOutline(), logoFilled (warmShades, ""),
                  logoFilled (greyShades, "translate(15,15) scale(0.9) translate(-15,-15)"));
}

Next::Next() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setSvgImages (*this, arrow (rightArrow, greyFill), arrow (rightArrow, whiteFill),
                  arrow (rightArrowPressed, pressedFill, 11));
}

Prev::Prev() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setSvgImages (*this, arrow (leftArrow, greyFill), arrow (leftArrow, whiteFill), arrow (leftArrow, pressedFill));
}
} // namespace Quorvi::Button
