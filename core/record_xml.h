#pragma once
// XML of the resource records. A record is written into an element its list created (an "item"): the
// writer adds the attributes "type", "oid", "name" and then the record's own children. A writer of a
// derived class writes its base's form first. A user's password is never written.
#include <cstdint>
#include <set>
#include <string>

#include "core/device_records.h"
#include "core/group_record.h"
#include "core/lorq_resource.h"
#include "core/scene_records.h"
#include "core/signal_records.h"
#include "core/user_records.h"
#include "core/wall_records.h"
#include "core/xml_archive.h"

void XmlWriteResourceBase(const XML_ARCHIVE& archive, const LORQ_RESOURCE& record);
void XmlWriteGroup(const XML_ARCHIVE& archive, const GROUP_RESOURCE& record);
void XmlWriteBaseUser(const XML_ARCHIVE& archive, const BASE_USER_RESOURCE& record);
void XmlWriteUser(const XML_ARCHIVE& archive, const USER_RESOURCE& record);
void XmlWriteBaseSignal(const XML_ARCHIVE& archive, const BASE_SIGNAL_RESOURCE& record);
void XmlWriteSignal(const XML_ARCHIVE& archive, const SIGNAL_RESOURCE& record);
void XmlWriteBaseMode(const XML_ARCHIVE& archive, const BASE_MODE_RESOURCE& record);
void XmlWriteMode(const XML_ARCHIVE& archive, const MODE_RESOURCE& record);
void XmlWriteBasePlan(const XML_ARCHIVE& archive, const BASE_PLAN_RESOURCE& record);
void XmlWritePlan(const XML_ARCHIVE& archive, const PLAN_RESOURCE& record);
void XmlWriteSignalPool(const XML_ARCHIVE& archive, const SIGNALPOOL_RESOURCE& record);
void XmlWriteBaseWall(const XML_ARCHIVE& archive, const BASE_WALL_RESOURCE& record);
void XmlWriteWall(const XML_ARCHIVE& archive, const WALL_RESOURCE& record);
void XmlWriteBaseDevice(const XML_ARCHIVE& archive, const BASE_DEVICE_RESOURCE& record);
void XmlWriteDeviceResource(const XML_ARCHIVE& archive, const LORQ_DEVICE_RESOURCE& record);
void XmlWriteMDevice(const XML_ARCHIVE& archive, const MDEVICE_RESOURCE& record);
void XmlWriteMatrix(const XML_ARCHIVE& archive, const MATRIX_RESOURCE& record);
void XmlWriteNDecollator(const XML_ARCHIVE& archive, const NDECOLLATOR_RESOURCE& record);
void XmlWriteBaseProcessor(const XML_ARCHIVE& archive, const BASE_PROCESSOR_RESOURCE& record);
void XmlWriteProcessor(const XML_ARCHIVE& archive, const PROCESSOR_RESOURCE& record);
void XmlWriteBaseCube(const XML_ARCHIVE& archive, const BASE_CUBE_RESOURCE& record);
void XmlWriteCube(const XML_ARCHIVE& archive, const CUBE_RESOURCE& record);
void XmlWriteMDeviceLayout(const XML_ARCHIVE& archive, const MDEVICE_LAYOUT_RESOURCE& record);
void XmlWriteBase3rdServer(const XML_ARCHIVE& archive, const BASE_3RD_RESOURCE_SERVER& record);
void XmlWrite3rdServer(const XML_ARCHIVE& archive, const Z3RD_RESOURCE_SERVER& record);

// Writes the records under the child "list" (created also for an empty list), one "item" each, in the
// full (detail) or brief form that the type code selects. A record that is not of the class the form
// needs is written in the brief form, or else the base form, that it does hold; an empty entry is skipped.
void XmlWriteResourcesByType(std::int32_t type, bool detail, const XML_ARCHIVE& archive,
                             const LORQ_RESOURCE_LIST& resources);
// The text XmlArchiveToText gives of XML_ARCHIVE(rootName) after XmlWriteResourcesByType, printed a few
// records at a time: they are written into one small document that is printed and emptied again, so that
// the print holds the text and a few records' elements rather than a document of the whole list (about
// five times the text). The text is replaced; its capacity is kept, and grown once to what the list needs.
void XmlPrintResourcesByType(std::int32_t type, bool detail, const char* rootName,
                             const LORQ_RESOURCE_LIST& resources, std::string& text);

// The code of the attribute "type"; 0 when missing or not a type name.
std::int32_t XmlReadTypeAttr(const XML_ARCHIVE& archive);
void XmlReadResourceBase(const XML_ARCHIVE& archive, LORQ_RESOURCE& record);
void XmlReadBaseSignal(const XML_ARCHIVE& archive, BASE_SIGNAL_RESOURCE& record);
