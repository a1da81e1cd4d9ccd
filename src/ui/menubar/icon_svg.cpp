// SPDX-License-Identifier: MIT
#include "ui/menubar/icon_svg.h"

#include <array>
#include <charconv>
#include <string_view>

#include "ui/menubar/app_icon_layout.h"

namespace lumeto::ui {
namespace {

// Up to four decimals, trailing zeros dropped: 9 -> "9", 1.75 -> "1.75".
std::string number(double value) {
    std::array<char, 64> buffer{};
    // std::to_chars ignores the locale, so the decimal separator is the dot that SVG requires.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 4);
    std::string text(buffer.data(), result.ptr);
    // 1.75 arrives as "1.7500" and loses its zeros; 9 arrives as "9.0000", becomes "9." and then
    // loses the dot as well. Text without a dot is left alone, since its zeros would be
    // significant.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    // A tiny negative value such as -0.00001 rounds to "-0.0000" and is trimmed to "-0".
    return text == "-0" ? "0" : text;
}

std::string point(const IconPoint& at) {
    return number(at.x) + ' ' + number(at.y);
}

// Writes two hex digits per channel, high one first: 46 gives 46 / 16 = 2 and 46 % 16 = 14, so
// "2e". Channels have to lie in 0 to 255, because the quotient indexes a table of 16 digits.
std::string hexColour(const app_icon_layout::Colour& colour) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text = "#";
    for (const int channel : {colour.red, colour.green, colour.blue}) {
        text += kDigits[static_cast<std::size_t>(channel / 16)];
        text += kDigits[static_cast<std::size_t>(channel % 16)];
    }
    return text;
}

// The drawing's operations as SVG elements in `ink`, in the drawing's 18 x 18 space.
std::string eyeElements(const EyeIconDrawing& drawing, std::string_view ink) {
    std::string elements;
    for (const IconDrawOperation& operation : drawing.operations) {
        elements += "<path d=\"" + svgPathData(operation.path) + "\" ";
        switch (operation.paint) {
            case PaintKind::stroke:
                // Cap, join and the fill rule below are literals because their enums have one
                // value each; a further enumerator would need handling here.
                elements += "fill=\"none\" stroke=\"" + std::string(ink) + "\" stroke-width=\"" +
                            number(drawing.stroke.lineWidth) +
                            "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
                // Full opacity is SVG's default, so the attribute is written only below 1.
                if (operation.alpha < 1.0) {
                    elements += " stroke-opacity=\"" + number(operation.alpha) + '"';
                }
                break;
            case PaintKind::fill:
                elements += "fill=\"" + std::string(ink) + "\" fill-rule=\"nonzero\"";
                if (operation.alpha < 1.0) {
                    elements += " fill-opacity=\"" + number(operation.alpha) + '"';
                }
                break;
        }
        elements += "/>\n";
    }
    return elements;
}

// The viewBox equals the nominal size, so callers place shapes in units of that size and the image
// still scales freely.
std::string svgOpening(double side) {
    const std::string size = number(side);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
           size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size + ' ' + size + "\">\n";
}

}  // namespace

std::string svgPathData(const IconPath& path) {
    std::string data;
    for (const PathSegment& segment : path) {
        if (!data.empty()) {
            data += ' ';
        }
        switch (segment.kind) {
            case PathSegmentKind::moveTo:
                data += 'M' + point(segment.to);
                break;
            case PathSegmentKind::lineTo:
                data += 'L' + point(segment.to);
                break;
            case PathSegmentKind::cubicTo:
                // SVG expects both control points before the end point, while PathSegment declares
                // `to` first.
                data += 'C' + point(segment.control1) + ' ' + point(segment.control2) + ' ' +
                        point(segment.to);
                break;
        }
    }
    return data;
}

std::string applicationIconSvg() {
    using namespace app_icon_layout;
    constexpr double kSide = 256.0;
    const EyeIconDrawing eye = eyeIconDrawing(EyeIconState::active);
    // Each size is a share of the one before: the margin of the whole side, the eye of the square
    // inside the margins. The origin then centres the eye: a side of 128 would run from 64 to 192.
    const double margin = kSide * kMargin;
    const double square = kSide - 2 * margin;
    const double eyeSide = square * kEyeShare;
    const double eyeOrigin = kSide / 2 - eyeSide / 2;

    std::string svg = svgOpening(kSide);
    svg += "<title>Lumeto</title>\n";
    // With x1 equal to x2 and y running from 0 to 1, the gradient goes straight down, and by
    // default those numbers are fractions of the filled shape, so it spans the square at any size.
    svg += "<defs><linearGradient id=\"square\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">";
    svg += "<stop offset=\"0\" stop-color=\"" + hexColour(kGradientTop) + "\"/>";
    svg += "<stop offset=\"1\" stop-color=\"" + hexColour(kGradientBottom) + "\"/>";
    svg += "</linearGradient></defs>\n";
    svg += "<rect x=\"" + number(margin) + "\" y=\"" + number(margin) + "\" width=\"" +
           number(square) + "\" height=\"" + number(square) + "\" rx=\"" +
           number(square * kCornerRadius) + "\" fill=\"url(#square)\"/>\n";
    // SVG applies the rightmost transform first: the eye is scaled from its own 18-point space,
    // stroke width included, and then moved to its place.
    svg += "<g transform=\"translate(" + number(eyeOrigin) + ' ' + number(eyeOrigin) + ") scale(" +
           number(eyeSide / eye.width) + ")\">\n";
    svg += eyeElements(eye, "#ffffff");
    svg += "</g>\n</svg>\n";
    return svg;
}

std::string symbolicIconSvg() {
    constexpr double kSide = 16.0;
    const EyeIconDrawing eye = eyeIconDrawing(EyeIconState::active);
    std::string svg = svgOpening(kSide);
    // 16 / 18 is written as 0.8889, which makes the 1.5 stroke about 1.33 wide. No translation is
    // needed, as the eye's space fills the canvas from the origin.
    svg += "<g transform=\"scale(" + number(kSide / eye.width) + ")\">\n";
    svg += eyeElements(eye, "#2e3436");
    svg += "</g>\n</svg>\n";
    return svg;
}

}  // namespace lumeto::ui
