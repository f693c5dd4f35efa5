/*
 * Turns resource records into XML and reads the base and base-signal fields back. The writer of a
 * richer class usually calls the writer of the plainer class first and then adds its own fields.
 * Lists go through XmlWriteResourcesByType, which fills a document, or XmlPrintResourcesByType,
 * which builds a string; both pick one row of kForms by the list's type and hand each record to
 * WriteInForm. That tries the full form if detail is wanted, then the brief form, then the base
 * attributes, so a record whose class does not fit the type is still listed.
 */
#include "core/record_xml.h"

#include "core/item_xml.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "core/xml_fields.h"
#include "core/xml_keys.h"

namespace {

// The type goes out by name, in an attribute of a child element rather than as the element's text.
void WriteTypeElement(const XML_ARCHIVE& archive, const char* key, std::int32_t type) {
  XmlAppendAttribute(XmlGetOrAddChild(archive.node, key), xmlkey::type, ResTypeToName(type));
}

// Shared by XmlWriteBaseDevice and by XmlWriteBaseCube, which puts its index ahead of these
// fields. An empty control string leaves its element out, whereas the model is handed on even when
// empty.
void WriteModelAndControl(const XML_ARCHIVE& archive, const BASE_DEVICE_RESOURCE& record) {
  XmlWriteTextField(archive, MakeXmlField(xmlkey::model, record.model));
  if (!record.ctrlstring.empty()) XmlWriteTextField(archive, MakeXmlField(xmlkey::ctrlstring, record.ctrlstring));
}

void WriteInputs(const XML_ARCHIVE& archive, const SPATH_INPUT_LIST& ports) {
  XmlWriteList(archive, MakeXmlField(xmlkey::inport, ports), XmlWriteInputPort);
}

void WriteOutputs(const XML_ARCHIVE& archive, const char* key, const SPATH_OUTPUT_LIST& ports) {
  XmlWriteList(archive, MakeXmlField(key, ports), XmlWriteOutputPort);
}

// A form writes a record of one class; it reports false, writing nothing, for a record of another class.
using FormWriter = bool (*)(const XML_ARCHIVE&, const LORQ_RESOURCE&);

// Class and writer are both template arguments, so each pair becomes a plain function that fits
// FormWriter and can sit in a constexpr table. The cast comes before any output, which keeps the
// promise that false means nothing was written; WriteInForm relies on it when it tries another
// form on the same node.
template <class Record, void (*Write)(const XML_ARCHIVE&, const Record&)>
bool WriteAs(const XML_ARCHIVE& archive, const LORQ_RESOURCE& record) {
  const Record* typed = RecordCast<Record>(&record);
  if (!typed) return false;
  Write(archive, *typed);
  return true;
}

// Besides serving as a table entry, this is the last resort of WriteInForm, because it asks for no
// more than the common base class.
constexpr FormWriter kBaseForm = WriteAs<LORQ_RESOURCE, XmlWriteResourceBase>;
constexpr FormWriter kMatrixForm = WriteAs<MATRIX_RESOURCE, XmlWriteMatrix>;
constexpr FormWriter kBaseDeviceForm = WriteAs<BASE_DEVICE_RESOURCE, XmlWriteBaseDevice>;

// The brief form also steps in when a record is not of the class the full form needs, so it helps
// as a fallback only if it accepts a more general class.
struct FormRow {
  std::int32_t type;
  FormWriter full;
  FormWriter brief;
};

// A type without a row gets just type, oid and name, even in detail, so a new record class needs a
// row here as well as a writer. The brief matrix form keeps output type, port counts and extra
// data, while the other types that use kMatrixForm fall back to model and control string.
constexpr FormRow kForms[] = {
    {restype::kGroup, WriteAs<GROUP_RESOURCE, XmlWriteGroup>, WriteAs<GROUP_RESOURCE, XmlWriteGroup>},
    {restype::kUser, WriteAs<USER_RESOURCE, XmlWriteUser>, kBaseForm},
    {restype::kSignal, WriteAs<SIGNAL_RESOURCE, XmlWriteSignal>, WriteAs<BASE_SIGNAL_RESOURCE, XmlWriteBaseSignal>},
    {restype::kScene, WriteAs<MODE_RESOURCE, XmlWriteMode>, WriteAs<BASE_MODE_RESOURCE, XmlWriteBaseMode>},
    {restype::kScheme, WriteAs<PLAN_RESOURCE, XmlWritePlan>, WriteAs<BASE_PLAN_RESOURCE, XmlWriteBasePlan>},
    {restype::kSignalPool, WriteAs<SIGNALPOOL_RESOURCE, XmlWriteSignalPool>, kBaseForm},
    {restype::kWall, WriteAs<WALL_RESOURCE, XmlWriteWall>, WriteAs<BASE_WALL_RESOURCE, XmlWriteBaseWall>},
    {restype::kMatrix, kMatrixForm, WriteAs<LORQ_DEVICE_RESOURCE, XmlWriteDeviceResource>},
    {restype::kMDevice, WriteAs<MDEVICE_RESOURCE, XmlWriteMDevice>, kBaseDeviceForm},
    {restype::kPreview, WriteAs<MDEVICE_RESOURCE, XmlWriteMDevice>, kBaseDeviceForm},
    {restype::kDvs, kMatrixForm, kBaseDeviceForm},
    {restype::kDistributor, kMatrixForm, kBaseDeviceForm},
    {restype::kLabelBox, kMatrixForm, kBaseDeviceForm},
    {restype::kNDecollator, WriteAs<NDECOLLATOR_RESOURCE, XmlWriteNDecollator>, kBaseDeviceForm},
    {restype::kProcessor, WriteAs<PROCESSOR_RESOURCE, XmlWriteProcessor>,
     WriteAs<BASE_PROCESSOR_RESOURCE, XmlWriteBaseProcessor>},
    {restype::kUnit, WriteAs<CUBE_RESOURCE, XmlWriteCube>, WriteAs<BASE_CUBE_RESOURCE, XmlWriteBaseCube>},
    {restype::kMDeviceLayout, WriteAs<MDEVICE_LAYOUT_RESOURCE, XmlWriteMDeviceLayout>, kBaseForm},
    {restype::kResourceServer, WriteAs<Z3RD_RESOURCE_SERVER, XmlWrite3rdServer>,
     WriteAs<BASE_3RD_RESOURCE_SERVER, XmlWriteBase3rdServer>},
};

// Each list looks its row up once, not per record. The fallback row is static because a reference
// to it is returned, and its type 0 is never compared with anything.
const FormRow& FormsOf(std::int32_t type) {
  static constexpr FormRow kOther{0, kBaseForm, kBaseForm};
  for (const FormRow& row : kForms) {
    if (row.type == type) return row;
  }
  return kOther;
}

// In a detailed signal list, an object that is a BASE_SIGNAL_RESOURCE but no SIGNAL_RESOURCE fails
// the full form and gets the brief one; an object of neither class ends with the base attributes.
void WriteInForm(const FormRow& forms, bool detail, const XML_ARCHIVE& entry, const LORQ_RESOURCE& record) {
  if (detail && forms.full(entry, record)) return;
  if (!forms.brief(entry, record)) kBaseForm(entry, record);
}

}  // namespace

// These three are attributes of the record's own element. XmlReadResourceBase takes them back
// under the same keys, so a change of key or of the type naming has to be made on both sides.
void XmlWriteResourceBase(const XML_ARCHIVE& archive, const LORQ_RESOURCE& record) {
  XmlAppendAttribute(archive.node, xmlkey::type, ResTypeToName(record.type));
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::oid, record.oid));
  XmlWriteTextAttr(archive, MakeXmlField(xmlkey::name, record.name));
}

// The leaf is itself a resource type, so it is written by name, as the record's own type is.
void XmlWriteGroup(const XML_ARCHIVE& archive, const GROUP_RESOURCE& record) {
  XmlWriteResourceBase(archive, record);
  WriteTypeElement(archive, xmlkey::leaf, record.leaf);
}

// In lists these fields appear only with detail, since the brief row for users is kBaseForm.
void XmlWriteBaseUser(const XML_ARCHIVE& archive, const BASE_USER_RESOURCE& record) {
  XmlWriteResourceBase(archive, record);
  XmlWriteUInt(archive, MakeXmlField(xmlkey::priority, record.priority));
  XmlWriteBool(archive, MakeXmlField(xmlkey::allowrepeat, record.allowrepeat));
  XmlWriteInt(archive, MakeXmlField(xmlkey::walloption, record.walloption));
  XmlWriteInt(archive, MakeXmlField(xmlkey::signaloption, record.signaloption));
  XmlWriteInt(archive, MakeXmlField(xmlkey::modeoption, record.modeoption));
  XmlWriteInt(archive, MakeXmlField(xmlkey::planoption, record.planoption));
  XmlWriteInt(archive, MakeXmlField(xmlkey::mdeviceoption, record.mdeviceoption));
  XmlWriteStringList(archive, MakeXmlField(xmlkey::permission, record.permission));
  XmlWriteExtra(archive, MakeXmlField(xmlkey::extra, record.extra));
}

// The credential stays in the database: the full user form is the base user form.
void XmlWriteUser(const XML_ARCHIVE& archive, const USER_RESOURCE& record) { XmlWriteBaseUser(archive, record); }

void XmlWriteBaseSignal(const XML_ARCHIVE& archive, const BASE_SIGNAL_RESOURCE& record) {
  XmlWriteResourceBase(archive, record);
  // Stored as text; XmlReadBaseSignal converts it back with SignalTypeFromText, so the two
  // conversions must agree.
  XmlAppendTextChild(archive.node, xmlkey::output, SignalTypeToText(record.output));
  XmlWriteBool(archive, MakeXmlField(xmlkey::AttachAudo, record.AttachAudo));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::SoundChannels, record.SoundChannels));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::model, record.model));
}

// The extra data is all that a detailed signal has beyond the brief form.
void XmlWriteSignal(const XML_ARCHIVE& archive, const SIGNAL_RESOURCE& record) {
  XmlWriteBaseSignal(archive, record);
  XmlWriteExtra(archive, MakeXmlField(xmlkey::extra, record.extra));
}

void XmlWriteBaseMode(const XML_ARCHIVE& archive, const BASE_MODE_RESOURCE& record) {
  XmlWriteResourceBase(archive, record);
  XmlWriteTextField(archive, MakeXmlField(xmlkey::wallid, record.wallid));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::closeDesktopType, record.closeDesktopType));
  XmlWriteBool(archive, MakeXmlField(xmlkey::desktopmode, record.desktopmode));
}

void XmlWriteMode(const XML_ARCHIVE& archive, const MODE_RESOURCE& record) {
  XmlWriteBaseMode(archive, record);
  // Takes the whole record, not a single field, and must stay between the base fields and the
  // extra data to keep the element order.
  XmlWriteModeWndData(archive, record);
  XmlWriteModeExtra(archive, MakeXmlField(xmlkey::extra, record.extra));
  XmlWriteList(archive, MakeXmlField(xmlkey::slave_mode, record.slavemode), XmlWriteSubwallItem);
}

void XmlWriteBasePlan(const XML_ARCHIVE& archive, const BASE_PLAN_RESOURCE& record) {
  XmlWriteResourceBase(archive, record);
  XmlWriteBool(archive, MakeXmlField(xmlkey::manual, record.manual));
  XmlWriteBool(archive, MakeXmlField(xmlkey::repeat, record.repeat));
}

// Does not build on XmlWriteBasePlan, because the wall id is placed before manual and repeat. A
// field added to the base plan therefore has to be added here as well to show up in detailed
// output.
void XmlWritePlan(const XML_ARCHIVE& archive, const PLAN_RESOURCE& record) {
  XmlWriteResourceBase(archive, record);
  XmlWriteTextField(archive, MakeXmlField(xmlkey::wallid, record.wallid));
  XmlWriteBool(archive, MakeXmlField(xmlkey::manual, record.manual));
  XmlWriteBool(archive, MakeXmlField(xmlkey::repeat, record.repeat));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::schedule, record.schedule));
  XmlWriteList(archive, MakeXmlField(xmlkey::week, record.week), XmlWriteWeekday);
  XmlWriteList(archive, MakeXmlField(xmlkey::sequence, record.sequence), XmlWritePlanStep);
}

void XmlWriteSignalPool(const XML_ARCHIVE& archive, const SIGNALPOOL_RESOURCE& record) {
  XmlWriteResourceBase(archive, record);
  XmlWriteStringList(archive, MakeXmlField(xmlkey::signal, record.signal));
}

void XmlWriteBaseWall(const XML_ARCHIVE& archive, const BASE_WALL_RESOURCE& record) {
  XmlWriteResourceBase(archive, record);
  XmlWriteUInt(archive, MakeXmlField(xmlkey::row, record.row));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::column, record.column));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::unitwidth, record.unitwidth));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::unitheight, record.unitheight));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::wallwidth, record.wallwidth));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::wallheight, record.wallheight));
}

void XmlWriteWall(const XML_ARCHIVE& archive, const WALL_RESOURCE& record) {
  XmlWriteBaseWall(archive, record);
  XmlWriteList(archive, MakeXmlField(xmlkey::lsp, record.lsp), XmlWriteLspItem);
  XmlWriteList(archive, MakeXmlField(xmlkey::pro, record.pro), XmlWriteProItem);
  XmlWriteGridPoint(archive, MakeXmlField(xmlkey::syncStartIndex, record.syncStartIndex));
}

void XmlWriteBaseDevice(const XML_ARCHIVE& archive, const BASE_DEVICE_RESOURCE& record) {
  XmlWriteResourceBase(archive, record);
  WriteModelAndControl(archive, record);
}

// The port counts are the numbers stored in the record. They are not computed from the port lists
// that XmlWriteMDevice and XmlWriteMatrix add later, so code that changes a list has to update its
// count itself.
void XmlWriteDeviceResource(const XML_ARCHIVE& archive, const LORQ_DEVICE_RESOURCE& record) {
  XmlWriteBaseDevice(archive, record);
  XmlWriteOutputType(archive, record.output);
  XmlWriteUInt(archive, MakeXmlField(xmlkey::inportcount, record.inportcount));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::outportcount, record.outportcount));
  XmlWriteExtra(archive, MakeXmlField(xmlkey::extra, record.extra));
}

void XmlWriteMDevice(const XML_ARCHIVE& archive, const MDEVICE_RESOURCE& record) {
  XmlWriteDeviceResource(archive, record);
  WriteInputs(archive, record.inport);
}

// Through kMatrixForm this is the full form of four resource types, and XmlWriteNDecollator builds
// on it too, so a field added here appears in all of them.
void XmlWriteMatrix(const XML_ARCHIVE& archive, const MATRIX_RESOURCE& record) {
  XmlWriteMDevice(archive, record);
  WriteOutputs(archive, xmlkey::outport, record.outport);
}

void XmlWriteNDecollator(const XML_ARCHIVE& archive, const NDECOLLATOR_RESOURCE& record) {
  XmlWriteMatrix(archive, record);
  XmlWriteList(archive, MakeXmlField(xmlkey::decollator, record.decollator), XmlWriteDecollatorItem);
}

// Starts from XmlWriteBaseDevice rather than XmlWriteDeviceResource, so a processor carries no
// output type, port counts or extra data.
void XmlWriteBaseProcessor(const XML_ARCHIVE& archive, const BASE_PROCESSOR_RESOURCE& record) {
  XmlWriteBaseDevice(archive, record);
  XmlWriteUInt(archive, MakeXmlField(xmlkey::row, record.row));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::column, record.column));
  XmlWriteGridPoint(archive, MakeXmlField(xmlkey::beginindex, record.beginindex));
  XmlWriteGridPoint(archive, MakeXmlField(xmlkey::endindex, record.endindex));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::unitwidth, record.unitwidth));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::unitheight, record.unitheight));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::softversion, record.softversion));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::commversion, record.commversion));
  XmlWriteList(archive, MakeXmlField(xmlkey::display, record.display), XmlWriteDisplayItem);
  // The backup displays use the same item writer as the main ones; only the key of the list tells
  // them apart.
  XmlWriteList(archive, MakeXmlField(xmlkey::displaybackup, record.displaybackup), XmlWriteDisplayItem);
  XmlWriteList(archive, MakeXmlField(xmlkey::collect, record.collect), XmlWriteCollectEntry);
}

void XmlWriteProcessor(const XML_ARCHIVE& archive, const PROCESSOR_RESOURCE& record) {
  XmlWriteBaseProcessor(archive, record);
  WriteInputs(archive, record.inport);
  WriteOutputs(archive, xmlkey::outport, record.outport);
}

// Writes the base attributes and the model fields in two separate calls instead of using
// XmlWriteBaseDevice, so that the index comes between them.
void XmlWriteBaseCube(const XML_ARCHIVE& archive, const BASE_CUBE_RESOURCE& record) {
  XmlWriteResourceBase(archive, record);
  XmlWriteGridPoint(archive, MakeXmlField(xmlkey::index, record.index));
  WriteModelAndControl(archive, record);
  XmlWriteUInt(archive, MakeXmlField(xmlkey::row, record.row));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::column, record.column));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::unitwidth, record.unitwidth));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::unitheight, record.unitheight));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::engine, record.engine));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::mcu, record.mcu));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::fpga, record.fpga));
  XmlWriteTextField(archive, MakeXmlField(xmlkey::flash, record.flash));
  XmlWriteExtra(archive, MakeXmlField(xmlkey::extra, record.extra));
}

// Window and signal channels have the same form as output ports, which is why WriteOutputs takes
// the key as an argument: three lists of one kind stay distinct by name.
void XmlWriteCube(const XML_ARCHIVE& archive, const CUBE_RESOURCE& record) {
  XmlWriteBaseCube(archive, record);
  WriteInputs(archive, record.inport);
  WriteOutputs(archive, xmlkey::outport, record.outport);
  WriteOutputs(archive, xmlkey::wndchannel, record.wndchannel);
  WriteOutputs(archive, xmlkey::signalchannel, record.signalchannel);
}

void XmlWriteMDeviceLayout(const XML_ARCHIVE& archive, const MDEVICE_LAYOUT_RESOURCE& record) {
  XmlWriteResourceBase(archive, record);
  XmlWriteUInt(archive, MakeXmlField(xmlkey::row, record.row));
  XmlWriteUInt(archive, MakeXmlField(xmlkey::column, record.column));
  XmlWriteList(archive, MakeXmlField(xmlkey::device, record.device), XmlWriteDevicePosition);
}

void XmlWriteBase3rdServer(const XML_ARCHIVE& archive, const BASE_3RD_RESOURCE_SERVER& record) {
  XmlWriteResourceBase(archive, record);
  XmlWriteTextField(archive, MakeXmlField(xmlkey::model, record.model));
}

void XmlWrite3rdServer(const XML_ARCHIVE& archive, const Z3RD_RESOURCE_SERVER& record) {
  XmlWriteBase3rdServer(archive, record);
  XmlWriteExtra(archive, MakeXmlField(xmlkey::extra, record.extra));
}

// The forms follow the type argument, not the type of each record, so a mixed list is tried in the
// same row throughout. Null entries are skipped and leave no empty item.
void XmlWriteResourcesByType(std::int32_t type, bool detail, const XML_ARCHIVE& archive,
                             const LORQ_RESOURCE_LIST& resources) {
  const FormRow& forms = FormsOf(type);
  const XML_ARCHIVE list(archive, XmlGetOrAddChild(archive.node, xmlkey::list));
  pugi::xml_node listNode = list.node;
  // Stays an empty handle until the first record that is not null, so null entries at the front do
  // not use up the first item.
  pugi::xml_node item;
  for (const LORQ_RESOURCE_PTR& record : resources) {
    if (!record) continue;
    // As XmlWriteItems places them: the first record into the first "item", every further one appended.
    item = item ? listNode.append_child(xmlkey::item) : XmlGetOrAddChild(listNode, xmlkey::item);
    WriteInForm(forms, detail, XML_ARCHIVE(list, item), *record);
  }
}

// Gives the list as text without holding a document for all records: items are built in a small
// document, printed and dropped batch by batch, and the enclosing tags are added by hand. Whatever
// text held before is replaced. The root name is inserted unescaped, so it must be a valid element
// name.
void XmlPrintResourcesByType(std::int32_t type, bool detail, const char* rootName,
                             const LORQ_RESOURCE_LIST& resources, std::string& text) {
  // Records written into the small document before it is printed and emptied. The first batch's mean
  // length sizes the text for the rest (with a quarter to spare), so that it is not copied at each doubling.
  constexpr std::size_t kBatch = 16;
  const FormRow& forms = FormsOf(type);
  text.assign("<").append(rootName).append(R"( version="1"><)").append(xmlkey::list);
  // Marks the place before the closing bracket of the list tag, so that an empty list can be cut
  // back to here and closed as a self-closing tag.
  const std::size_t listStart = text.size();
  text.push_back('>');
  XML_ARCHIVE batch;
  std::size_t written = 0;
  for (std::size_t i = 0; i < resources.size(); ++i) {
    if (!resources[i]) continue;
    // Items are appended directly to the document with no root around them, since the text already
    // holds the opening tags.
    WriteInForm(forms, detail, XML_ARCHIVE(batch, batch.document->append_child(xmlkey::item)), *resources[i]);
    // Counts written records, not positions, so null entries do not shorten a batch. With 40
    // records the text grows after 16 and 32, and the last 8 wait for the print after the loop.
    if (++written % kBatch != 0) continue;
    XmlAppendNodeText(*batch.document, text);
    // Destroys every node of the batch, so no handle to an item may be kept beyond this point.
    batch.document->reset();
    if (written == kBatch) {
      // With 100 records and no nulls, the first batch ends at i = 15. If it took 16000 bytes, the
      // mean is 1000 and room is reserved for 85 records of 1250 bytes plus 64. This is only an
      // estimate: longer records later on still fit, as the string grows when needed.
      const std::size_t mean = (text.size() - listStart) / written;
      text.reserve(text.size() + (resources.size() - i) * (mean + mean / 4) + 64);
    }
  }
  // Reached for an empty list and for one holding nothing but null entries. Removing the bracket
  // first turns the opened tag into a self-closing one, and the early return avoids a second
  // closing tag.
  if (written == 0) {
    text.resize(listStart);
    text.append("/></").append(rootName).push_back('>');
    return;
  }
  // Prints what the last incomplete batch holds; after an exact multiple of 16 records the
  // document is already empty.
  XmlAppendNodeText(*batch.document, text);
  text.append("</").append(xmlkey::list).append("></").append(rootName).push_back('>');
}

// When the attribute is absent, pugixml yields an empty text, so ResTypeFromName decides which
// type that becomes.
std::int32_t XmlReadTypeAttr(const XML_ARCHIVE& archive) {
  return ResTypeFromName(archive.node.attribute(xmlkey::type).value());
}

void XmlReadResourceBase(const XML_ARCHIVE& archive, LORQ_RESOURCE& record) {
  // The type is overwritten in every case, even if the element has no type attribute, so a value
  // preset by the caller does not survive.
  record.type = XmlReadTypeAttr(archive);
  XmlReadTextAttr(archive, MakeXmlField(xmlkey::oid, record.oid));
  XmlReadTextAttr(archive, MakeXmlField(xmlkey::name, record.name));
}

// Reads the fields in the order XmlWriteBaseSignal writes them, but each is looked up by its key.
// A field added to one of the two functions belongs in the other as well.
void XmlReadBaseSignal(const XML_ARCHIVE& archive, BASE_SIGNAL_RESOURCE& record) {
  XmlReadResourceBase(archive, record);
  record.output = SignalTypeFromText(XmlElementTextView(XmlGetOrAddChild(archive.node, xmlkey::output)));
  XmlReadBool(archive, MakeXmlField(xmlkey::AttachAudo, record.AttachAudo));
  XmlReadUInt(archive, MakeXmlField(xmlkey::SoundChannels, record.SoundChannels));
  XmlReadTextField(archive, MakeXmlField(xmlkey::model, record.model));
}
