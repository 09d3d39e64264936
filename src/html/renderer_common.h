// What the rooms of the renderer share: MathML pieces, the spaces of a
// formula, and what a definition or an alignment never reaches past.
#pragma once

#include <string>
#include <string_view>

#include "html/lexer.h"

namespace html {

// The spaces around a relation in Pascal outside a formula.
constexpr std::string_view kNarrowNbsp = "\u202F";
constexpr std::string_view kThin = "\u2009";

// The spaces of a formula: thin, medium (around a binary operator), thick
// (around a relation) and a word space.
constexpr std::string_view kThinWidth = "0.1667em";
constexpr std::string_view kMediumWidth = "0.2222em";
constexpr std::string_view kThickWidth = "0.2778em";
// Brackets and fences sit close to what they enclose, wherever they stand
// (a browser would space a bar in the middle of a formula as an operator):
// at their natural size, or as tall as the formula they enclose.
constexpr std::string_view kNaturalFence = " lspace=\"0\" rspace=\"0\" stretchy=\"false\"";
constexpr std::string_view kTallFence = " lspace=\"0\" rspace=\"0\" fence=\"true\" stretchy=\"true\" symmetric=\"true\"";
constexpr std::string_view kFunctionSpace = "<mspace width=\"0.1667em\"/>";
constexpr std::string_view kWordSpace = "<mspace width=\"0.3333em\"/>";

struct Context;

// What a position of a font shows, where the text shows it.
void font_glyph(std::string& out, std::string_view glyph, const Context& ctx);

// <element attributes>text</element>: the text is markup already.
inline void math_token(std::string& out, std::string_view element, std::string_view text,
                       std::string_view attributes = {}) {
  out += '<';
  out += element;
  out += attributes;
  out += '>';
  out += text;
  out += "</";
  out += element;
  out += '>';
}

inline void math_space(std::string& out, std::string_view width) {
  out += "<mspace width=\"";
  out += width;
  out += "\"/>";
}

inline bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Text, as html, into a formula: <mtext> pieces, and each formula in it
// (a <math> not inside another element) a part of the formula around, in
// an <mrow> (a formula in an <mtext> would be set apart on a line of its
// own).
void text_with_formulas(std::string& out, std::string_view html, std::string_view mtext = "<mtext>");

// What a definition, an argument read as written, or an alignment never
// reaches past: the end, a paragraph, the frame of the document.
bool ends_definition(const Token& t);
// "\ifx", "\ifcase", and the conditionals a document makes ("\newif\ifdraft").
bool is_conditional_name(std::string_view name);

}  // namespace html
