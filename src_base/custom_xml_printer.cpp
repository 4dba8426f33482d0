/*
 * Lays out XML with two-space indentation and one attribute per line, aligned under the first. The
 * column is measured from the text already printed, so the element has to be opened before its
 * attributes are placed.
 */
#include "vantu2/custom_xml_printer.h"

#include <cstring>

namespace vantu
{
namespace
{
const tinyxml2::XMLElement* ParentElement(const tinyxml2::XMLElement& element)
{
  const tinyxml2::XMLNode* parent = element.Parent();
  return parent ? parent->ToElement() : nullptr;
}
}  // namespace

bool CustomXmlPrinter::VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute)
{
  const tinyxml2::XMLElement* parent = ParentElement(element);
  // The parent's mode decides whether this element starts on a new line; the outermost element has
  // no parent element and is never compact.
  OpenElement(element.Name(), parent ? CompactMode(*parent) : false);

  // Characters on the current line so far: indentation, "<" and the element name.
  const char* text = CStr();
  // CStrSize() counts the terminating null, hence the minus one.
  const char* lineEnd = text + CStrSize() - 1;
  const char* lineStart = lineEnd;
  while (lineStart > text && lineStart[-1] != '\n')
  {
    --lineStart;
  }
  const auto column = static_cast<std::size_t>(lineEnd - lineStart);

  for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute; attribute = attribute->Next())
  {
    if (attribute != firstAttribute)
    {
      Putc('\n');
      // PushAttribute adds a space of its own, so after "  <Node" the column is 7 and each
      // attribute name starts at column 8.
      WriteSpaces(column);
    }
    PushAttribute(attribute->Name(), attribute->Value());
  }
  return true;
}

bool CustomXmlPrinter::VisitExit(const tinyxml2::XMLElement& element)
{
  CloseElement(CompactMode(element));
  const tinyxml2::XMLElement* parent = ParentElement(element);
  // The extra line break leaves a blank line between the direct children of "root".
  if (parent && std::strcmp(parent->Name(), "root") == 0)
  {
    Putc('\n');
  }
  return true;
}

void CustomXmlPrinter::PrintSpace(int depth)
{
  WriteSpaces(2 * static_cast<std::size_t>(depth > 0 ? depth : 0));
}

void CustomXmlPrinter::WriteSpaces(std::size_t count)
{
  static constexpr char spaces[] = "                                                                ";
  constexpr std::size_t chunk = sizeof(spaces) - 1;
  // Full chunks go first; the remainder, at most one chunk, is written after the loop.
  for (; count > chunk; count -= chunk)
  {
    Write(spaces, chunk);
  }
  Write(spaces, count);
}
}  // namespace vantu
