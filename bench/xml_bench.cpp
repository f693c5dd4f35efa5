// Resource lists through the XML archive beside the same work written by hand with pugixml: printing 10,000
// signals and 1,000 display units with their ports into a "VResource" text, and parsing those texts back
// into records. Print<Type>: one document of the whole list, printed (XmlWriteResourcesByType and
// XmlArchiveToText; raw: the same document built by hand). Print<Type>ByRecord: sixteen records at a time
// written into one small document that is printed and emptied, the text sized once from the first
// sixteen (XmlPrintResourcesByType; raw: the same scheme by hand). Every side prints byte-identical text
// (checked before the run); the parsers read the same fields with the same number and name rules.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "bench/bench_records.h"
#include "bench/ratio_reporter.h"
#include "core/list_xml.h"
#include "core/record_xml.h"
#include "core/vocabularies.h"
#include "core/xml_archive.h"
#include "core/xml_fields.h"
#include "core/xml_keys.h"

namespace {
constexpr int kSignals = 10000;
constexpr int kUnits = 1000;

// Both lists are built on the first call, whatever the type, and then handed out by reference, so
// the sides compared work on the same records. BM_PrintWith and BM_Parse call PrintRaw before
// their timed loops, which keeps the building out of the figures. A type other than kSignal gives
// the units.
const LORQ_RESOURCE_LIST& Records(std::int32_t type) {
  static const LORQ_RESOURCE_LIST signals = [] {
    LORQ_RESOURCE_LIST list;
    for (int i = 0; i < kSignals; ++i) list.push_back(bench::MakeSignal(i));
    return list;
  }();
  static const LORQ_RESOURCE_LIST units = [] {
    LORQ_RESOURCE_LIST list;
    for (int i = 0; i < kUnits; ++i) list.push_back(bench::MakeUnit(i));
    return list;
  }();
  return type == restype::kSignal ? signals : units;
}

// ---- the archive ----

std::string PrintThroughArchive(std::int32_t type) {
  XML_ARCHIVE archive("VResource");
  XmlWriteResourcesByType(type, true, archive, Records(type));
  return XmlArchiveToText(archive);
}

std::string PrintByRecordThroughArchive(std::int32_t type) {
  std::string text;
  XmlPrintResourcesByType(type, true, "VResource", Records(type), text);
  return text;
}

std::size_t ParseSignalsThroughArchive(const std::string& text) {
  XML_ARCHIVE archive;
  // This has to come first: it is the call that hands the text to the archive, and the list is
  // read from the archive afterwards.
  XmlGetVersion(archive, text);
  std::vector<std::shared_ptr<BASE_SIGNAL_RESOURCE>> signals;
  XmlReadSignalList(archive, xmlkey::list, signals);
  return signals.size();
}

std::size_t ParseUnitsThroughArchive(const std::string& text) {
  XML_ARCHIVE archive;
  XmlGetVersion(archive, text);
  LORQ_RESOURCE_LIST units;
  // The items are visited through a second archive placed on the "list" child, since the first one
  // is not at the level of the items.
  XmlVisitItems(XML_ARCHIVE(archive, XmlGetOrAddChild(archive.node, xmlkey::list)), [&](const XML_ARCHIVE& item) {
    auto unit = std::make_shared<CUBE_RESOURCE>();
    XmlReadResourceBase(item, *unit);
    XmlReadPairList(item, MakeXmlField(xmlkey::extra, unit->extra));
    units.push_back(std::move(unit));
    return true;
  });
  return units.size();
}

// ---- raw pugixml ----

class StringWriter final : public pugi::xml_writer {
 public:
  // Keeps a reference, so the string must outlive the writer. PrintByRecordRaw relies on this to
  // measure and extend the same string between two prints.
  explicit StringWriter(std::string& out) : out_(out) {}
  // pugixml may deliver one print in several chunks, so the data is appended and never replaces
  // what is there.
  void write(const void* data, size_t size) override { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

// pugixml copies the value into the document, so a temporary string may be passed. The length is
// given, which spares a search for the terminator.
void Attr(pugi::xml_node node, const char* name, const std::string& value) {
  node.append_attribute(name).set_value(value.data(), value.size());
}

// The text node is added for an empty value too; a field that is to be left out when empty has to
// be tested by the caller, as Unit does for ctrlstring.
void Text(pugi::xml_node parent, const char* name, const std::string& value) {
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(value.data(), value.size());
}

// to_chars writes no terminator, so the length is taken from the end pointer. Sixteen characters
// hold a 32-bit value, at most ten digits and a sign; a wider type would need a larger buffer.
template <class T>
void Number(pugi::xml_node parent, const char* name, T value) {
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(buffer, static_cast<std::size_t>(end - buffer));
}

template <class T>
void NumberAttr(pugi::xml_node node, const char* name, T value) {
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  node.append_attribute(name).set_value(buffer, static_cast<std::size_t>(end - buffer));
}

// The "extra" element is written even for an empty map. The names "item", "first" and "second" are
// the form that ReadExtra looks up again.
void Extra(pugi::xml_node parent, const TEXT_MAP& extra) {
  pugi::xml_node map = parent.append_child("extra");
  for (const auto& [key, value] : extra) {
    pugi::xml_node item = map.append_child("item");
    Text(item, "first", key);
    Text(item, "second", value);
  }
}

// pugixml prints attributes and children in the order they were appended. The order of calls here
// and in the functions below is therefore part of the text, and changing it makes the comparison
// in BM_PrintWith fail.
void Base(pugi::xml_node item, const LORQ_RESOURCE& record) {
  Attr(item, "type", ResTypeToName(record.type));
  Attr(item, "oid", record.oid);
  Attr(item, "name", record.name);
}

// Writes the part that input and output ports share. An empty desc is left out, while "support" is
// written even without entries. The cast to unsigned prints a negative number as its 32-bit wrap,
// so -1 would become 4294967295.
void Channel(pugi::xml_node item, const SPATH_BASE_CHANNEL& port) {
  NumberAttr(item, "logicno", static_cast<std::uint32_t>(port.logicno));
  if (!port.desc.empty()) Attr(item, "desc", port.desc);
  pugi::xml_node support = item.append_child("support");
  for (std::int32_t kind : port.support) Attr(support.append_child("item"), "output", SignalTypeToText(kind));
}

void Inputs(pugi::xml_node parent, const SPATH_INPUT_LIST& ports) {
  pugi::xml_node list = parent.append_child("inport");
  for (const auto& port : ports) {
    pugi::xml_node item = list.append_child("item");
    Channel(item, port);
    // Channel has already added the "support" child, but pugixml keeps attributes apart from
    // children, so this one still lands in the start tag, after logicno and desc.
    NumberAttr(item, "output-count", port.outputcount);
    pugi::xml_node sources = item.append_child("headwater");
    for (const auto& source : port.headwater) {
      pugi::xml_node entry = sources.append_child("item");
      Attr(entry, "type", ResTypeToName(source.type));
      Attr(entry, "oid", source.oid);
      Number(entry, "channel", static_cast<std::uint32_t>(source.channel));
    }
  }
}

// The key is a parameter because Unit writes three lists of this one form: outport, wndchannel and
// signalchannel.
void Outputs(pugi::xml_node parent, const char* key, const SPATH_OUTPUT_LIST& ports) {
  pugi::xml_node list = parent.append_child(key);
  for (const auto& port : ports) {
    pugi::xml_node item = list.append_child("item");
    Channel(item, port);
    pugi::xml_node inputs = item.append_child("availableinput");
    for (std::int32_t input : port.availableinput) Number(inputs, "item", static_cast<std::uint32_t>(input));
  }
}

void Signal(pugi::xml_node item, const SIGNAL_RESOURCE& s) {
  Base(item, s);
  Text(item, "output", SignalTypeToText(s.output));
  Text(item, "AttachAudo", BoolToText(s.AttachAudo));
  Number(item, "SoundChannels", static_cast<std::uint32_t>(s.SoundChannels));
  Text(item, "model", s.model);
  Extra(item, s.extra);
}

void Unit(pugi::xml_node item, const CUBE_RESOURCE& u) {
  Base(item, u);
  pugi::xml_node index = item.append_child("index");
  NumberAttr(index, "x", static_cast<std::uint32_t>(u.index.x));
  NumberAttr(index, "y", static_cast<std::uint32_t>(u.index.y));
  Text(item, "model", u.model);
  // Of the text fields here this one alone is dropped when empty; model, engine, mcu, fpga and
  // flash are written regardless.
  if (!u.ctrlstring.empty()) Text(item, "ctrlstring", u.ctrlstring);
  Number(item, "row", static_cast<std::uint32_t>(u.row));
  Number(item, "column", static_cast<std::uint32_t>(u.column));
  Number(item, "unitwidth", static_cast<std::uint32_t>(u.unitwidth));
  Number(item, "unitheight", static_cast<std::uint32_t>(u.unitheight));
  Text(item, "engine", u.engine);
  Text(item, "mcu", u.mcu);
  Text(item, "fpga", u.fpga);
  Text(item, "flash", u.flash);
  Extra(item, u.extra);
  Inputs(item, u.inport);
  Outputs(item, "outport", u.outport);
  Outputs(item, "wndchannel", u.wndchannel);
  Outputs(item, "signalchannel", u.signalchannel);
}

// The casts are unchecked, so type must be the one whose list the record came from; a signal
// passed with another type would be read as a unit.
void Record(pugi::xml_node item, std::int32_t type, const LORQ_RESOURCE& record) {
  if (type == restype::kSignal)
    Signal(item, static_cast<const SIGNAL_RESOURCE&>(record));
  else
    Unit(item, static_cast<const CUBE_RESOURCE&>(record));
}

// Its text is the reference in BM_PrintWith and the input of both parsers in BM_Parse, so a change
// of form here reaches every benchmark in the file.
std::string PrintRaw(std::int32_t type) {
  pugi::xml_document document;
  pugi::xml_node root = document.append_child("VResource");
  root.append_attribute("version").set_value("1");
  pugi::xml_node list = root.append_child("list");
  for (const auto& record : Records(type)) Record(list.append_child("item"), type, *record);
  std::string text;
  StringWriter writer(text);
  // Printing a node, unlike saving the document, adds no XML declaration, and the raw format adds
  // no indentation or line breaks. Both matter for the byte comparison with the other sides.
  root.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return text;
}

// The root and list tags are written as plain text around the batches, because the small document
// holds nothing but items. It is emptied after every sixteenth record, so the tree stays small
// however long the list is.
std::string PrintByRecordRaw(std::int32_t type) {
  constexpr std::size_t kBatch = 16;
  std::string text = R"(<VResource version="1"><list>)";
  const std::size_t listStart = text.size() - 1;  // at the '>' of "<list>", as the archive counts
  StringWriter writer(text);
  pugi::xml_document batch;
  const LORQ_RESOURCE_LIST& records = Records(type);
  for (std::size_t i = 0; i < records.size(); ++i) {
    Record(batch.append_child("item"), type, *records[i]);
    // With i counted from 0, the batch is printed at i = 15, 31 and so on; until then the items
    // gather in the document.
    if ((i + 1) % kBatch != 0) continue;
    batch.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    batch.reset();
    if (i + 1 == kBatch) {
      const std::size_t mean = (text.size() - listStart) / kBatch;
      // Reserves for the rest with a quarter to spare. If sixteen signals take 300 characters
      // each, the text is 4829 long and listStart is 28, so the mean is 4801 / 16 = 300. The
      // reserve is 4829 + 9985 * 375 + 64 = 3749268. At i = 15 the count 9985 is one more than the
      // records left. A list shorter than sixteen never gets here.
      text.reserve(text.size() + (records.size() - i) * (mean + mean / 4) + 64);
    }
  }
  // Prints what is left of an unfinished batch: 1000 units make 62 full batches and 8 more
  // records. The 10000 signals divide evenly, so the document is then empty and adds nothing.
  batch.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  text += "</list></VResource>";
  return text;
}

// The document comes from the caller because list is just a handle into its tree and is valid no
// longer than the document. load_buffer copies the text, so the same string can be parsed again in
// the next iteration.
bool LoadRaw(pugi::xml_document& document, const std::string& text, pugi::xml_node& list) {
  document.load_buffer(text.data(), text.size());
  pugi::xml_node root = document.first_child();
  // The number is not needed; DoNotOptimize keeps the compiler from dropping the conversion, so
  // its cost stays in the figure.
  benchmark::DoNotOptimize(ParseUIntHexOrDec(root.attribute("version").value()));
  list = root.child("list");
  // The handle converts to false when there is no "list" child. A missing root ends here too,
  // since pugixml allows queries on null handles.
  return list;
}

void ReadExtra(pugi::xml_node item, TEXT_MAP& extra) {
  // A missing "first" or "second" reads as an empty string, not as a null pointer.
  for (pugi::xml_node entry : item.child("extra").children())
    extra.emplace(entry.child("first").text().get(), entry.child("second").text().get());
}

std::size_t ParseSignalsRaw(const std::string& text) {
  pugi::xml_document document;
  pugi::xml_node list;
  if (!LoadRaw(document, text, list)) return 0;
  std::vector<std::shared_ptr<BASE_SIGNAL_RESOURCE>> signals;
  for (pugi::xml_node item : list.children()) {
    auto signal = std::make_shared<BASE_SIGNAL_RESOURCE>();
    signal->type = ResTypeFromName(item.attribute("type").value());
    signal->oid = item.attribute("oid").value();
    signal->name = item.attribute("name").value();
    signal->output = SignalTypeFromText(item.child("output").text().get());
    signal->AttachAudo = TextToBool(item.child("AttachAudo").text().get());
    // Text that is not a number leaves the record's initial value in place. The cast back to
    // signed undoes the one in Signal, so 4294967295 would read as -1 again.
    if (auto channels = XmlParseUInt(item.child("SoundChannels").text().get()))
      signal->SoundChannels = static_cast<std::int32_t>(*channels);
    signal->model = item.child("model").text().get();
    signals.push_back(std::move(signal));
  }
  return signals.size();
}

// Takes the type, oid, name and extra map from each item. The index, sizes and ports are loaded
// into the tree with the rest of the text, so they cost parsing time, but they are not converted
// into fields.
std::size_t ParseUnitsRaw(const std::string& text) {
  pugi::xml_document document;
  pugi::xml_node list;
  if (!LoadRaw(document, text, list)) return 0;
  LORQ_RESOURCE_LIST units;
  for (pugi::xml_node item : list.children()) {
    auto unit = std::make_shared<CUBE_RESOURCE>();
    unit->type = ResTypeFromName(item.attribute("type").value());
    unit->oid = item.attribute("oid").value();
    unit->name = item.attribute("name").value();
    ReadExtra(item, unit->extra);
    units.push_back(std::move(unit));
  }
  return units.size();
}

// ---- the benchmarks ----

int Count(std::int32_t type) { return type == restype::kSignal ? kSignals : kUnits; }

// The comparison runs ahead of the timed loop, so it costs nothing in the figures, and a
// difference ends the benchmark with an error before a time is taken. All three other sides are
// compared, whichever one is being timed.
void BM_PrintWith(benchmark::State& state, std::int32_t type, std::string (*print)(std::int32_t)) {
  const std::string expected = PrintRaw(type);
  for (auto* side : {PrintThroughArchive, PrintByRecordThroughArchive, PrintByRecordRaw}) {
    if (side(type) != expected) {
      state.SkipWithError("the sides print different texts");
      return;
    }
  }
  for (auto _ : state) {
    const std::string text = print(type);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * Count(type));
}

void BM_Print(benchmark::State& state, std::int32_t type, bool raw) {
  BM_PrintWith(state, type, raw ? PrintRaw : PrintThroughArchive);
}

void BM_PrintByRecord(benchmark::State& state, std::int32_t type, bool raw) {
  BM_PrintWith(state, type, raw ? PrintByRecordRaw : PrintByRecordThroughArchive);
}

void BM_Parse(benchmark::State& state, std::int32_t type, bool raw) {
  // Both parsers get the text printed by hand, so they start from the same bytes.
  const std::string text = PrintRaw(type);
  const bool signals = type == restype::kSignal;
  for (auto _ : state) {
    const std::size_t read = signals ? (raw ? ParseSignalsRaw(text) : ParseSignalsThroughArchive(text))
                                     : (raw ? ParseUnitsRaw(text) : ParseUnitsThroughArchive(text));
    // Compares the number of records, not their contents; a field read wrongly would not show
    // here.
    if (read != static_cast<std::size_t>(Count(type))) state.SkipWithError("the text did not read back whole");
  }
  state.SetItemsProcessed(state.iterations() * Count(type));
}

// Registers two benchmarks per name, for example "PrintSignals/archive" and "PrintSignals/raw",
// with raw passed on to fn to pick the side. The suffixes match the two words main gives to
// RatioReporter, so they must be changed together.
void Register(const std::string& name, void (*fn)(benchmark::State&, std::int32_t, bool), std::int32_t type) {
  for (const bool raw : {false, true})
    benchmark::RegisterBenchmark((name + (raw ? "/raw" : "/archive")).c_str(), fn, type, raw)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRatioRepetitions);
}
}  // namespace

int main(int argc, char** argv) {
  // Registration has to be finished before RunWithRatios, as the library runs what is registered
  // by then.
  Register("PrintSignals", BM_Print, restype::kSignal);
  Register("PrintUnits", BM_Print, restype::kUnit);
  Register("PrintSignalsByRecord", BM_PrintByRecord, restype::kSignal);
  Register("PrintUnitsByRecord", BM_PrintByRecord, restype::kUnit);
  Register("ParseSignals", BM_Parse, restype::kSignal);
  Register("ParseUnits", BM_Parse, restype::kUnit);
  RatioReporter reporter("archive", "raw", "XML archive / raw pugixml");
  return RunWithRatios(argc, argv, reporter);
}
