/*
 * Gives node attributes their XML names and sorts them into groups. The listing and the group
 * tests work on the raw enum numbers, so the order of the enumerators matters here.
 */
#include "vantu2/node_attribute.h"

namespace vantu
{
const char* toStr(const NodeAttribute& attribute)
{
  switch (attribute)
  {
    case NodeAttribute::comment: return "_description";
    case NodeAttribute::pre_skipIf: return "_skipIf";
    case NodeAttribute::pre_successIf: return "_successIf";
    case NodeAttribute::pre_failureIf: return "_failureIf";
    case NodeAttribute::pre_whileDo: return "_while";
    case NodeAttribute::post_onSuccess: return "_onSuccess";
    case NodeAttribute::post_onFailure: return "_onFailure";
    case NodeAttribute::post_onHalted: return "_onHalted";
    case NodeAttribute::post_postScript: return "_post";
    case NodeAttribute::sub_autoremap: return "_autoremap";
    case NodeAttribute::sub_fullpath: return "_fullpath";
    // COUNT only marks the end of the enum and has no name, so it yields null.
    case NodeAttribute::COUNT: break;
  }
  return nullptr;
}

const std::vector<NodeAttribute>& AllNodeAttributes()
{
  // Built once, on first use. The loop relies on the enumerators running from 0 to COUNT without
  // gaps.
  static const std::vector<NodeAttribute> all = [] {
    std::vector<NodeAttribute> list;
    for (int i = 0; i < static_cast<int>(NodeAttribute::COUNT); ++i)
    {
      list.push_back(static_cast<NodeAttribute>(i));
    }
    return list;
  }();
  return all;
}

bool IsPrecondition(NodeAttribute attribute)
{
  const auto value = static_cast<int>(attribute);
  // Inserting or moving an enumerator shifts this range and the one in IsPostcondition; adjust
  // both with the enum.
  return value >= 1 && value <= 4;
}

bool IsPostcondition(NodeAttribute attribute)
{
  const auto value = static_cast<int>(attribute);
  return value >= 5 && value <= 8;
}
}  // namespace vantu
