#pragma once

#include <cstddef>

#include <tinyxml2.h>

#include "vantu2/base_xml_printer.h"

namespace vantu
{
// Two spaces per level, one attribute per line aligned under the first, and an empty line after
// each top-level section of a file.
class CustomXmlPrinter : public BaseXmlPrinter
{
public:
  bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override;
  bool VisitExit(const tinyxml2::XMLElement& element) override;

protected:
  void PrintSpace(int depth) override;

private:
  void WriteSpaces(std::size_t count);
};
}  // namespace vantu
