#include "fileio/package.hpp"

#include "engine/address.hpp"

#include "fileio/xml_sax.hpp"

namespace fileio {

std::string rels_part(const std::string& part) {
  auto slash = part.rfind('/');
  if (slash == std::string::npos) return "_rels/" + part + ".rels";
  return part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

std::string resolve_target(const std::string& source_part, const std::string& target) {
  std::string base;
  std::string t = target;
  for (char& ch : t)
    if (ch == '\\') ch = '/';
  if (!t.empty() && t.front() == '/') {
    t.erase(0, 1);
  } else {
    auto slash = source_part.rfind('/');
    if (slash != std::string::npos) base = source_part.substr(0, slash + 1);
  }
  std::vector<std::string> parts;
  std::string whole = base + t;
  std::size_t start = 0;
  while (start <= whole.size()) {
    std::size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    std::string seg = whole.substr(start, end - start);
    if (seg == "..") {
      if (parts.empty()) fail("关系目标“" + engine::quote_input(target) + "”指向压缩包之外");
      parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

namespace {

class RelsHandler : public SaxHandler {
 public:
  RelsHandler(const std::string& source, std::vector<Relationship>& out)
      : source_(source), out_(out) {}
  void on_start(std::string_view name, const XmlAttrs& a) override {
    if (name != "Relationship") return;
    Relationship r;
    const char* id = a.get("Id");
    const char* type = a.get("Type");
    const char* target = a.get("Target");
    const char* mode = a.get("TargetMode");
    if (!id || !type || !target) return;
    r.id = id;
    std::string_view t(type);
    auto slash = t.rfind('/');
    r.type = std::string(slash == std::string_view::npos ? t : t.substr(slash + 1));
    r.external = mode && std::string_view(mode) == "External";
    r.target = r.external ? std::string(target) : resolve_target(source_, target);
    out_.push_back(std::move(r));
  }
  void on_end(std::string_view) override {}

 private:
  const std::string& source_;
  std::vector<Relationship>& out_;
};

}  // namespace

std::vector<Relationship> read_relationships(ZipReader& zip, const std::string& part) {
  std::vector<Relationship> out;
  std::string rp = rels_part(part);
  if (!zip.has(rp)) return out;
  RelsHandler h(part, out);
  parse_part(zip, rp, h);
  return out;
}

const Relationship* find_relationship(const std::vector<Relationship>& rels,
                                      const std::string& id) {
  for (const auto& r : rels)
    if (r.id == id) return &r;
  return nullptr;
}

}  // namespace fileio
