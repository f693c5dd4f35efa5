#pragma once
// XML of the containers that carry resource records: typed lists (with their group), moves, rights and
// rights changes, the item lists of change notices, oid/value lists and the signal-list payload of drag
// and drop ("VResource" root, brief signals under "list").
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/resource_lists.h"
#include "core/rights_records.h"
#include "core/signal_records.h"
#include "core/xml_fields.h"

using RESOURCE_LIST = TRESOURCE_LIST<LORQ_RESOURCE_PTR>;
using RESOURCE_LIST_WITH_GROUP = TRESOURCE_LIST_WITH_GROUP<LORQ_RESOURCE_PTR>;

// Attributes "type", "detail"; "list" with the records in their full or brief form; "group" with the
// groups in the base form.
void XmlWriteTypedResourceList(const XML_ARCHIVE& archive, const RESOURCE_LIST& list);
// The typed list, then the attribute "groupid".
void XmlWriteGroupedResourceList(const XML_ARCHIVE& archive, const RESOURCE_LIST_WITH_GROUP& list);
// Attribute "groupid" and "oid_list" with the moved resources in the base form.
void XmlWriteMoveItem(const XML_ARCHIVE& archive, const RESOURCE_MOVE_ITEM& move);

// Attribute "type" and "list" with one "item" per wall area.
void XmlWriteWallRight(const XML_ARCHIVE& archive, const WALL_RIGHT& right);
// Attribute "type" and "list" with one "item" per OID, ascending.
void XmlWriteResourceRight(const XML_ARCHIVE& archive, const RESOURCE_RIGHT& right);
// The entries under the key ("add" or "del"); each entry is written in the form of its own class.
void XmlWriteWallRightList(const XML_ARCHIVE& archive, const char* key, const USER_RIGHT_LIST& rights);
void XmlWriteResourceRightList(const XML_ARCHIVE& archive, const char* key, const USER_RIGHT_LIST& rights);
// Attributes "type", "user"; for a non-zero type the elements "add" and "del".
void XmlWriteRightChange(const XML_ARCHIVE& archive, const USER_RIGHT_CHANGE& change);

// Item lists of the change notices, each filling the archive's element with one "item" per entry.
void XmlWriteGroupedResourceLists(const XML_ARCHIVE& archive, const std::vector<RESOURCE_LIST_WITH_GROUP>& lists);
void XmlWriteResourceList(const XML_ARCHIVE& archive, const LORQ_RESOURCE_LIST& resources);
void XmlWriteMoveList(const XML_ARCHIVE& archive, const std::vector<RESOURCE_MOVE_ITEM>& moves);
void XmlWriteRightChangeList(const XML_ARCHIVE& archive, const std::vector<USER_RIGHT_CHANGE>& changes);

// Attributes "oid" and "value" of one item; empty when missing.
using OID_VALUE = std::pair<std::string, std::string>;
void XmlReadOidValue(const XML_ARCHIVE& archive, OID_VALUE& pair);
void XmlReadOidValueList(const XML_ARCHIVE& archive, XML_FIELD<std::vector<OID_VALUE>> field);

// Reads the brief signals under the key (normally "list") below the archive's element, one fresh record
// per item in document order. Positions that hold no record afterwards are dropped.
void XmlReadSignalList(const XML_ARCHIVE& archive, const char* key,
                       std::vector<std::shared_ptr<BASE_SIGNAL_RESOURCE>>& signals);
