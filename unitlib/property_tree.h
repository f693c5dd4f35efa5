#pragma once
// Property trees: single settings, groups of settings and radio groups, as the library describes adjustable
// unit settings and its own configuration, with their XML form. Field names are the XML keys.
#include <cstdint>
#include <string>
#include <vector>

#include "core/xml_archive.h"

struct PROPERTY_OPTION {
  std::string oid;
  std::string name;

  friend bool operator==(const PROPERTY_OPTION&, const PROPERTY_OPTION&) = default;
};

struct PROPERTY_GROUP_MEMBER {
  std::string oid;
  bool autoset = false;

  friend bool operator==(const PROPERTY_GROUP_MEMBER&, const PROPERTY_GROUP_MEMBER&) = default;
};

struct BASE_PROPERTY_ITEM {
  std::string index;
  std::string oid;  // for a single setting, the key of the library settings
  std::string name;
  PROPERTY_OPTION desc;

  virtual ~BASE_PROPERTY_ITEM() = default;
  BASE_PROPERTY_ITEM() = default;
  BASE_PROPERTY_ITEM(const BASE_PROPERTY_ITEM&) = default;
  BASE_PROPERTY_ITEM& operator=(const BASE_PROPERTY_ITEM&) = default;
  friend bool operator==(const BASE_PROPERTY_ITEM&, const BASE_PROPERTY_ITEM&) = default;
};

// Stored and written, never interpreted by the library.
struct BASE_PROPERTY_ITEM_EX : BASE_PROPERTY_ITEM {
  std::uint32_t delaytime = 0;
  bool showwarntips = false;
  bool supportrelatedgroup = true;
  std::vector<std::string> relateditems;
  std::vector<std::string> relatedcommands;

  friend bool operator==(const BASE_PROPERTY_ITEM_EX&, const BASE_PROPERTY_ITEM_EX&) = default;
};

// One setting.
struct PROPERTY_ITEM : BASE_PROPERTY_ITEM_EX {
  std::string type;
  std::string ui;
  std::string value;
  std::string defaultValue;  // XML "default"; written only when not empty, like "min" and "max"
  std::string min;
  std::string max;
  std::vector<PROPERTY_OPTION> option;
  std::vector<PROPERTY_OPTION> option2;  // copied with the item; nothing fills or writes it

  friend bool operator==(const PROPERTY_ITEM&, const PROPERTY_ITEM&) = default;
};

struct PROPERTY_GROUP : BASE_PROPERTY_ITEM {
  bool associate = false;
  std::vector<PROPERTY_GROUP_MEMBER> list;

  friend bool operator==(const PROPERTY_GROUP&, const PROPERTY_GROUP&) = default;
};

struct PROPERTY_RADIOGROUP : BASE_PROPERTY_ITEM_EX {
  std::string value;
  std::vector<std::string> list;  // member texts

  friend bool operator==(const PROPERTY_RADIOGROUP&, const PROPERTY_RADIOGROUP&) = default;
};

// The three property lists of one document, in document order.
struct LCD_SDK_CONFIG {
  std::vector<PROPERTY_ITEM> param;
  std::vector<PROPERTY_GROUP> group;
  std::vector<PROPERTY_RADIOGROUP> radiogroup;

  friend bool operator==(const LCD_SDK_CONFIG&, const LCD_SDK_CONFIG&) = default;
};

// Each record on the archive's element: attributes first, then child elements, every attribute written
// (also when empty), lists written also when empty.
void XmlWritePropertyItem(const XML_ARCHIVE& archive, const PROPERTY_ITEM& item);
void XmlWritePropertyGroup(const XML_ARCHIVE& archive, const PROPERTY_GROUP& group);
void XmlWritePropertyRadioGroup(const XML_ARCHIVE& archive, const PROPERTY_RADIOGROUP& group);
// Absent attributes and elements read as empty; "supportrelatedgroup" and "showwarntips" change the field
// only when their text is not empty; an absent "associate" or "autoset" reads as false.
void XmlReadPropertyItem(const XML_ARCHIVE& archive, PROPERTY_ITEM& item);
void XmlReadPropertyGroup(const XML_ARCHIVE& archive, PROPERTY_GROUP& group);
void XmlReadPropertyRadioGroup(const XML_ARCHIVE& archive, PROPERTY_RADIOGROUP& group);

// The lists "param", "group" and "radiogroup" below the archive's element, in that order.
void WritePropertyLists(const XML_ARCHIVE& archive, const LCD_SDK_CONFIG& lists);
// Each list found by its name below the archive's element.
void ReadPropertyLists(const XML_ARCHIVE& archive, LCD_SDK_CONFIG& lists);

// The "XmlParam" document of the three lists, printed without declaration or indentation; always true.
bool BuildXmlParamText(const std::vector<PROPERTY_ITEM>& param, const std::vector<PROPERTY_GROUP>& group,
                       const std::vector<PROPERTY_RADIOGROUP>& radiogroup, std::string& text);
