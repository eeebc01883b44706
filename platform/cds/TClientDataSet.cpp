/*
 * Holds a packet, a cursor over its rows and the field objects that read through that cursor. Both
 * other ways of loading end in SetData() for a packet, which closes, copies the packet, has bind()
 * tie fields to columns, and only then sets active_ and calls First(). A field knows its column
 * and its dataset, so moving row_ changes what it reads. Fields made from the packet are dropped
 * by Close(); persistent ones survive it with their column set back to -1.
 */
#include "platform/cds/TClientDataSet.h"

#include "platform/cds/CdsReader.h"
#include "platform/cds/OleVariant.h"

namespace zel {

namespace {

// What the platform gives a field made from the packet alone.
FieldDecl declOf(const FieldDef& f) {
    FieldDecl d;
    d.name = f.name;
    d.type = f.type;
    switch (f.type) {
    case FieldType::String:
    case FieldType::WideString:
    case FieldType::Bytes: d.size = f.width; break;
    // For a BCD the size is the number of decimals, not the width.
    case FieldType::Bcd: d.size = f.decimals; break;
    default: d.size = 0; break;
    }
    d.displayWidth = d.size;
    d.visible = !(f.attributes & kFieldHidden);
    return d;
}

} // namespace

TClientDataSet::TClientDataSet(std::string name) : name_(std::move(name)) {}
TClientDataSet::~TClientDataSet() = default;

const std::string& TClientDataSet::Name() const { return name_; }

void TClientDataSet::AddPersistentField(FieldDecl decl) {
    if (active_)
        throw EDatabaseError((name_.empty() ? std::string() : name_ + ": ") +
                             "Cannot perform this operation on an open dataset");
    if (FindField(decl.name))
        throw EDatabaseError("Duplicate field name '" + decl.name + "'");
    // persistent_ and fields_ grow in step, so one index means the same field in both, as bind()
    // needs. The copy comes first because the next line moves decl away.
    persistent_.push_back(decl);
    fields_.push_back(std::unique_ptr<TField>(new TField(this, std::move(decl), -1)));
}

// A load that fails leaves the dataset closed, not on the previous content.
void TClientDataSet::LoadFromFile(const std::string& path, std::size_t maxBytes) {
    Close();
    SetData(CdsReader::readFile(path, maxBytes));
}

void TClientDataSet::SetData(const OleVariant& data) { SetData(data.AsPacket()); }

void TClientDataSet::SetData(const DataPacket& packet) {
    Close();
    packet_ = packet;
    try {
        bind();
    } catch (...) {
        // bind() throws when a persistent field has no column; closing again drops the packet
        // already copied in.
        Close();
        throw;
    }
    active_ = true;
    First();
}

// Persistent fields find their columns by name; without them the dataset
// makes one field a column.
void TClientDataSet::bind() {
    if (persistent_.empty()) {
        fields_.clear();
        const auto& defs = packet_.fields();
        for (std::size_t i = 0; i < defs.size(); ++i)
            fields_.push_back(std::unique_ptr<TField>(new TField(this, declOf(defs[i]), int(i))));
        return;
    }
    // All columns are looked up before any field is changed, so a missing name leaves no field
    // bound.
    std::vector<int> columns;
    for (const FieldDecl& d : persistent_) {
        const int col = packet_.indexOf(d.name);
        if (col < 0)
            throw EDatabaseError("Field '" + d.name + "' not found");
        columns.push_back(col);
    }
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->column_ = columns[i];
}

const DataPacket& TClientDataSet::Data() const { return packet_; }

bool TClientDataSet::Active() const { return active_; }

void TClientDataSet::Close() {
    active_ = false;
    packet_ = DataPacket();
    row_ = -1;
    eof_ = bof_ = true;
    if (persistent_.empty())
        fields_.clear();
    else
        for (auto& f : fields_)
            f->column_ = -1;
}

void TClientDataSet::First() {
    // With no rows row_ is -1 and both end flags are true, so a loop on Eof() ends at once.
    row_ = active_ && packet_.rowCount() > 0 ? 0 : -1;
    bof_ = true;
    eof_ = row_ < 0;
}

void TClientDataSet::Next() {
    if (!active_ || eof_)
        return;
    if (std::size_t(row_ + 1) < packet_.rowCount()) {
        ++row_;
        bof_ = false;
    } else {
        // row_ stays on the last row: with 2 rows, the second Next() after First() sets eof_ while
        // fields still read row 1. Prior() from there goes to row 0.
        eof_ = true;
    }
}

void TClientDataSet::Prior() {
    if (!active_ || row_ < 0)
        return;
    if (row_ > 0) {
        --row_;
        eof_ = false;
    } else {
        bof_ = true;
    }
}

bool TClientDataSet::Eof() const { return !active_ || eof_; }
bool TClientDataSet::Bof() const { return !active_ || bof_; }

int TClientDataSet::RecordCount() const { return active_ ? int(packet_.rowCount()) : 0; }

int TClientDataSet::RecNo() const { return active_ && row_ >= 0 ? int(row_ + 1) : 0; }

void TClientDataSet::SetRecNo(int recNo) {
    if (!active_)
        throw EDatabaseError((name_.empty() ? std::string() : name_ + ": ") +
                             "Cannot perform this operation on a closed dataset");
    if (recNo < 1 || std::size_t(recNo) > packet_.rowCount())
        throw EDatabaseError("Record " + std::to_string(recNo) + " not found: the dataset has " +
                             std::to_string(packet_.rowCount()) + " records");
    row_ = recNo - 1;
    // Both flags are cleared even on the first or last row; they tell that a move hit an end, not
    // where the cursor stands.
    bof_ = eof_ = false;
}

const std::vector<std::unique_ptr<TField>>& TClientDataSet::Fields() const { return fields_; }

TField* TClientDataSet::FindField(std::string_view name) const {
    // Most names differ in length: that test costs no call.
    for (const auto& f : fields_)
        if (f->FieldName().size() == name.size() && sameFieldName(f->FieldName(), name))
            return f.get();
    return nullptr;
}

TField& TClientDataSet::FieldByName(std::string_view name) const {
    if (TField* f = FindField(name))
        return *f;
    throw EDatabaseError("Field '" + std::string(name) + "' not found");
}

long TClientDataSet::currentRow() const { return active_ ? row_ : -1; }

} // namespace zel
