#pragma once

#include <tinyxml2.h>

namespace vantu
{
// The XML library's layout, but line feeds and carriage returns inside values, texts and names are
// written as "&#10;" and "&#13;": written raw, they are normalised when read back (a carriage
// return comes back as a line feed).
class BaseXmlPrinter : public tinyxml2::XMLPrinter
{
public:
  BaseXmlPrinter();

  bool Visit(const tinyxml2::XMLText& text) override;
  bool Visit(const tinyxml2::XMLComment& comment) override;
  bool Visit(const tinyxml2::XMLDeclaration& declaration) override;
  bool Visit(const tinyxml2::XMLUnknown& unknown) override;

protected:
  void Write(const char* data, size_t size) override;
  using tinyxml2::XMLPrinter::Write;

private:
  // Comments, declarations and CDATA are not decoded when read: their line feeds stay real.
  bool _verbatim = false;
};
}  // namespace vantu
