#include "ui/widgets/Buttons.h"

namespace Quorvi::Button
{
namespace
{
// The six state images of a button, as SVG documents.
struct SvgImages
{
    const char* normal;
    const char* over;
    const char* down;
    const char* normalOn;
    const char* overOn;
    const char* downOn;
};

std::unique_ptr<juce::Drawable> drawableFromSvg (const char* svgText)
{
    if (auto document = juce::parseXML (juce::String::fromUTF8 (svgText)))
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

// Arrows, 12 x 14. The pressed forward arrow sits flush left, as if pushed.
constexpr const char* arrowRightGrey = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="14" viewBox="0 0 12 14">
  <polygon points="11.029,7 0.971,14 0.971,0" fill="#a5a4a4"/>
</svg>)svg";

constexpr const char* arrowRightWhite = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="14" viewBox="0 0 12 14">
  <polygon points="11.029,7 0.971,14 0.971,0" fill="#fff"/>
</svg>)svg";

constexpr const char* arrowRightPressed = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="14" viewBox="0 0 12 14">
  <polygon points="10.058,7 0,14 0,0" fill="#a5a4a4" fill-opacity="0.4"/>
</svg>)svg";

constexpr const char* arrowRightPressedNarrow = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="11" height="14" viewBox="0 0 11 14">
  <polygon points="10.058,7 0,14 0,0" fill="#a5a4a4" fill-opacity="0.4"/>
</svg>)svg";

constexpr const char* arrowLeftGrey = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="14" viewBox="0 0 12 14">
  <polygon points="0.971,7 11.029,14 11.029,0" fill="#a5a4a4"/>
</svg>)svg";

constexpr const char* arrowLeftWhite = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="14" viewBox="0 0 12 14">
  <polygon points="0.971,7 11.029,14 11.029,0" fill="#fff"/>
</svg>)svg";

constexpr const char* arrowLeftPressed = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="14" viewBox="0 0 12 14">
  <polygon points="0.971,7 11.029,14 11.029,0" fill="#a5a4a4" fill-opacity="0.4"/>
</svg>)svg";

// Cog, 30 x 30: eight teeth of radius 11 over a root circle of radius 8, a
// hole of radius 4. The frame rectangle keeps the image's full size when fitted.
constexpr const char* gearGrey = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 30 30">
  <rect x="0" y="0" width="30" height="30" fill="none"/>
  <path fill="#a5a4a4" fill-rule="evenodd" d="M13.132,7.221L13.469,4.107A11,11 0 0,1 16.531,4.107L16.868,7.221A8,8 0 0,1 19.180,8.179L21.620,6.215A11,11 0 0,1 23.785,8.380L21.821,10.820A8,8 0 0,1 22.779,13.132L25.893,13.469A11,11 0 0,1 25.893,16.531L22.779,16.868A8,8 0 0,1 21.821,19.180L23.785,21.620A11,11 0 0,1 21.620,23.785L19.180,21.821A8,8 0 0,1 16.868,22.779L16.531,25.893A11,11 0 0,1 13.469,25.893L13.132,22.779A8,8 0 0,1 10.820,21.821L8.380,23.785A11,11 0 0,1 6.215,21.620L8.179,19.180A8,8 0 0,1 7.221,16.868L4.107,16.531A11,11 0 0,1 4.107,13.469L7.221,13.132A8,8 0 0,1 8.179,10.820L6.215,8.380A11,11 0 0,1 8.380,6.215L10.820,8.179A8,8 0 0,1 13.132,7.221ZM19,15A4,4 0 1,0 11,15A4,4 0 1,0 19,15Z"/>
</svg>)svg";

// Turned by half a tooth pitch, so the cog seems to move under the mouse.
constexpr const char* gearWhite = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 30 30">
  <rect x="0" y="0" width="30" height="30" fill="none"/>
  <path fill="#fff" fill-rule="evenodd" d="M16.251,7.098L17.754,4.350A11,11 0 0,1 20.583,5.522L19.702,8.528A8,8 0 0,1 21.472,10.298L24.478,9.417A11,11 0 0,1 25.650,12.246L22.902,13.749A8,8 0 0,1 22.902,16.251L25.650,17.754A11,11 0 0,1 24.478,20.583L21.472,19.702A8,8 0 0,1 19.702,21.472L20.583,24.478A11,11 0 0,1 17.754,25.650L16.251,22.902A8,8 0 0,1 13.749,22.902L12.246,25.650A11,11 0 0,1 9.417,24.478L10.298,21.472A8,8 0 0,1 8.528,19.702L5.522,20.583A11,11 0 0,1 4.350,17.754L7.098,16.251A8,8 0 0,1 7.098,13.749L4.350,12.246A11,11 0 0,1 5.522,9.417L8.528,10.298A8,8 0 0,1 10.298,8.528L9.417,5.522A11,11 0 0,1 12.246,4.350L13.749,7.098A8,8 0 0,1 16.251,7.098ZM19,15A4,4 0 1,0 11,15A4,4 0 1,0 19,15Z"/>
</svg>)svg";

constexpr const char* gearPressed = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 30 30">
  <rect x="0" y="0" width="30" height="30" fill="none"/>
  <path fill="#a5a4a4" fill-opacity="0.4" fill-rule="evenodd" d="M13.132,7.221L13.469,4.107A11,11 0 0,1 16.531,4.107L16.868,7.221A8,8 0 0,1 19.180,8.179L21.620,6.215A11,11 0 0,1 23.785,8.380L21.821,10.820A8,8 0 0,1 22.779,13.132L25.893,13.469A11,11 0 0,1 25.893,16.531L22.779,16.868A8,8 0 0,1 21.821,19.180L23.785,21.620A11,11 0 0,1 21.620,23.785L19.180,21.821A8,8 0 0,1 16.868,22.779L16.531,25.893A11,11 0 0,1 13.469,25.893L13.132,22.779A8,8 0 0,1 10.820,21.821L8.380,23.785A11,11 0 0,1 6.215,21.620L8.179,19.180A8,8 0 0,1 7.221,16.868L4.107,16.531A11,11 0 0,1 4.107,13.469L7.221,13.132A8,8 0 0,1 8.179,10.820L6.215,8.380A11,11 0 0,1 8.380,6.215L10.820,8.179A8,8 0 0,1 13.132,7.221ZM19,15A4,4 0 1,0 11,15A4,4 0 1,0 19,15Z"/>
</svg>)svg";

// Menu, 20 x 20: three rounded bars.
constexpr const char* hamburgerGrey = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">
  <g fill="#a5a4a4">
    <rect x="0" y="0" width="19.99" height="3.448" rx="0.69" ry="0.69"/>
    <rect x="0" y="8.276" width="19.99" height="3.448" rx="0.69" ry="0.69"/>
    <rect x="0" y="16.552" width="19.99" height="3.448" rx="0.69" ry="0.69"/>
  </g>
</svg>)svg";

constexpr const char* hamburgerWhite = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">
  <g fill="#fff">
    <rect x="0" y="0" width="19.99" height="3.448" rx="0.69" ry="0.69"/>
    <rect x="0" y="8.276" width="19.99" height="3.448" rx="0.69" ry="0.69"/>
    <rect x="0" y="16.552" width="19.99" height="3.448" rx="0.69" ry="0.69"/>
  </g>
</svg>)svg";

constexpr const char* hamburgerPressed = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">
  <g fill="#a5a4a4" fill-opacity="0.4">
    <rect x="0" y="0" width="19.99" height="3.448" rx="0.69" ry="0.69"/>
    <rect x="0" y="8.276" width="19.99" height="3.448" rx="0.69" ry="0.69"/>
    <rect x="0" y="16.552" width="19.99" height="3.448" rx="0.69" ry="0.69"/>
  </g>
</svg>)svg";

// The maker's mark, 30 x 30: three rising facets leaning right. Each facet is
// cut along its diagonal into a lighter left piece and a darker right piece,
// so that it reads as a folded, lit surface. A thin stroke in each piece's own
// colour closes the hairline seam antialiasing would leave on the diagonal.
constexpr const char* logoOutline = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 30 30">
  <rect x="0" y="0" width="30" height="30" fill="none"/>
  <g fill="none" stroke="#a5a4a4" stroke-width="1" stroke-linejoin="round">
    <polygon points="2,25 7,25 9,17 4,17"/>
    <polygon points="9.5,25 14.5,25 18,11 13,11"/>
    <polygon points="17,25 22,25 27,5 22,5"/>
  </g>
</svg>)svg";

constexpr const char* logoWarm = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 30 30">
  <rect x="0" y="0" width="30" height="30" fill="none"/>
  <g stroke-width="0.3" stroke-linejoin="round">
    <polygon points="2,25 4,17 7,25" fill="rgb(208,60,40)" stroke="rgb(208,60,40)"/>
    <polygon points="7,25 4,17 9,17" fill="rgb(168,38,35)" stroke="rgb(168,38,35)"/>
    <polygon points="9.5,25 13,11 14.5,25" fill="rgb(223,72,42)" stroke="rgb(223,72,42)"/>
    <polygon points="14.5,25 13,11 18,11" fill="rgb(175,41,36)" stroke="rgb(175,41,36)"/>
    <polygon points="17,25 22,5 22,25" fill="rgb(240,85,43)" stroke="rgb(240,85,43)"/>
    <polygon points="22,25 22,5 27,5" fill="rgb(208,60,40)" stroke="rgb(208,60,40)"/>
  </g>
</svg>)svg";

constexpr const char* logoPressed = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 30 30">
  <rect x="0" y="0" width="30" height="30" fill="none"/>
  <g stroke-width="0.3" stroke-linejoin="round" transform="translate(15,15) scale(0.9) translate(-15,-15)">
    <polygon points="2,25 4,17 7,25" fill="rgb(148,148,148)" stroke="rgb(148,148,148)"/>
    <polygon points="7,25 4,17 9,17" fill="rgb(102,102,102)" stroke="rgb(102,102,102)"/>
    <polygon points="9.5,25 13,11 14.5,25" fill="rgb(184,184,184)" stroke="rgb(184,184,184)"/>
    <polygon points="14.5,25 13,11 18,11" fill="rgb(117,117,117)" stroke="rgb(117,117,117)"/>
    <polygon points="17,25 22,5 22,25" fill="rgb(204,204,204)" stroke="rgb(204,204,204)"/>
    <polygon points="22,25 22,5 27,5" fill="rgb(161,161,161)" stroke="rgb(161,161,161)"/>
  </g>
</svg>)svg";
} // namespace

Copy::Copy() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setSvgImages (*this, { arrowRightGrey, arrowRightWhite, arrowRightPressed,
                           arrowLeftGrey, arrowLeftWhite, arrowLeftPressed });
}

Gear::Gear() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setSvgImages (*this, { gearGrey, gearWhite, gearPressed, gearGrey, gearWhite, gearPressed });
}

Hamburger::Hamburger() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setSvgImages (*this, { hamburgerGrey, hamburgerWhite, hamburgerPressed,
                           hamburgerGrey, hamburgerWhite, hamburgerPressed });
}

Logo::Logo() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setSvgImages (*this, { logoOutline, logoWarm, logoPressed, logoOutline, logoWarm, logoPressed });
}

Next::Next() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setSvgImages (*this, { arrowRightGrey, arrowRightWhite, arrowRightPressedNarrow,
                           arrowRightGrey, arrowRightWhite, arrowRightPressedNarrow });
}

Prev::Prev() : juce::DrawableButton ({}, juce::DrawableButton::ImageFitted)
{
    setSvgImages (*this, { arrowLeftGrey, arrowLeftWhite, arrowLeftPressed,
                           arrowLeftGrey, arrowLeftWhite, arrowLeftPressed });
}
} // namespace Quorvi::Button
