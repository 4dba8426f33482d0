/*
 * Loads one file with three small trees into the view controllers, so that search tests can name
 * trees and nodes by plain strings. Expected hits are written as instance names and turned into
 * uids by looking them up in the loaded data, which is why names have to stay unique across the
 * trees.
 */
#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/file_fixture.h"
#include "tree_views_fixture.h"

// Three trees of one file; names are unique across them.
inline constexpr const char* kSearchTreesXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<root BRNCR_format="4" main_tree_to_execute="Alpha">
  <BehaviorTree ID="Alpha">
    <Sequence name="alpha_seq">
      <AlwaysSuccess name="door_open"/>
      <Sleep name="wait_door" msec="5"/>
      <AlwaysFailure name="fail_a"/>
    </Sequence>
  </BehaviorTree>
  <BehaviorTree ID="Beta">
    <Sequence name="beta_seq">
      <AlwaysSuccess name="Door_close"/>
      <Sleep name="nap" msec="5"/>
    </Sequence>
  </BehaviorTree>
  <BehaviorTree ID="Gamma">
    <Sequence name="gamma_seq">
      <AlwaysSuccess name="doorbell"/>
    </Sequence>
  </BehaviorTree>
</root>
)";

// The trees of kSearchTreesXml loaded, with the canvases in a shown window.
class SearchTest : public TreeViewsTest
{
protected:
  void SetUp() override
  {
    // The controllers come first, as the split view and the file loading below work on them.
    setUpControllers();
    split().resize(_window.size());
    _window.show();
    _file = test_support::writeFile(_dir, "trees.xml", kSearchTreesXml);
    loadFile(_file);
  }

  TreeID tree(const std::string& name) const { return TreeID{_file, QString::fromStdString(name)}; }
  // Hides the base class's overload, which takes a full tree id, and passes it the id built from
  // the name.
  GraphicsWidget* show(const std::string& name) { return TreeViewsTest::show(tree(name)); }

  // The uid of the node of that instance name in any loaded tree; 0 when there is none.
  vantu::UID uidOf(const std::string& name) const
  {
    for (const auto& [id, instance] : _data->trees())
    {
      for (const auto& node : instance->nodes)
      {
        if (node->instance_name == name)
        {
          return node->uid;
        }
      }
    }
    // The failure is recorded but does not stop the test, so the caller goes on with 0.
    ADD_FAILURE() << "no node " << name;
    return 0;
  }

  std::vector<std::uint32_t> sortedUids(std::initializer_list<const char*> names) const
  {
    std::vector<std::uint32_t> uids;
    for (const char* name : names)
    {
      uids.push_back(uidOf(name));
    }
    // Search results list uids in ascending order, so the expected ones are sorted too and names
    // may be given in any order.
    std::ranges::sort(uids);
    return uids;
  }

  static SearchData byName(const std::string& text) { return SearchData{SearchData::InstanceName, text}; }

  QTemporaryDir _dir;
  QString _file;
};
