#pragma once
// The platform's client dataset: holds one data packet, stands on a current
// row, and reads the named fields of that row through each field's own
// conversion (an integer read as text gives its decimal form, and so on).

#include "zelplataforma_export.h"
#include "platform/cds/DataPacket.h"
#include "platform/core/Exception.h"

#include <cstdint>
#include <memory>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

class OleVariant;
class TClientDataSet;

// A persistent field, declared with the dataset before any data is loaded.
struct FieldDecl {
    std::string name;
    FieldType type = FieldType::String;
    int size = 0;
    std::string displayLabel;   // empty: the field is labelled by its name
    int displayWidth = 0;
    bool visible = true;
};

// One field of a dataset, reading the dataset's current row.
class ZELPLATAFORMA_EXPORT TField {
public:
    const std::string& FieldName() const;
    // The display label, or the field's name when it has none.
    const std::string& DisplayLabel() const;
    int DisplayWidth() const;
    bool Visible() const;
    int Size() const;
    FieldType DataType() const;

    bool IsNull() const;
    // Conversions of the platform; content that does not convert raises
    // EConvertError naming the field and the value.
    std::string AsString() const;
    std::int64_t AsInteger() const;
    bool AsBoolean() const;
    double AsFloat() const;

private:
    friend class TClientDataSet;
    TField(const TClientDataSet* owner, FieldDecl decl, int column);
    const TClientDataSet* owner_;
    FieldDecl decl_;
    int column_; // column of the packet; -1 while the dataset is closed
};

class ZELPLATAFORMA_EXPORT TClientDataSet {
public:
    explicit TClientDataSet(std::string name = {});
    ~TClientDataSet();
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    const std::string& Name() const;

    // Declares a persistent field. Persistent fields bind to the packet's
    // columns by name when data is loaded; a declared field the packet lacks
    // is the field-not-found error, further columns are ignored.
    void AddPersistentField(FieldDecl decl);

    // Loads a client-dataset file (binary or XML) and makes the dataset
    // active, standing on the first row. Errors name the file.
    // A file of more than maxBytes is refused before it is read.
    void LoadFromFile(const std::string& path,
                      std::size_t maxBytes = std::numeric_limits<std::size_t>::max());
    // Loads an in-memory packet (the Data property): replaces the content
    // and opens the dataset on its first row.
    void SetData(const DataPacket& packet);
    void SetData(const OleVariant& data); // a variant that holds no packet is an error
    const DataPacket& Data() const;

    bool Active() const;
    void Close();

    void First();
    void Next();
    void Prior();
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const;
    int RecNo() const;           // 1-based; 0 when empty
    void SetRecNo(int recNo);    // 1-based

    // The dataset's fields: the persistent ones in declared order, or, with
    // none declared, one per column of the packet.
    const std::vector<std::unique_ptr<TField>>& Fields() const;
    TField* FindField(std::string_view name) const; // ASCII case ignored
    TField& FieldByName(std::string_view name) const; // EDatabaseError when absent

    // Row index into Data() of the current row; -1 when there is none.
    long currentRow() const;

private:
    void bind();
    std::string name_;
    std::vector<FieldDecl> persistent_;
    std::vector<std::unique_ptr<TField>> fields_;
    DataPacket packet_;
    bool active_ = false;
    long row_ = -1;
    bool eof_ = true;
    bool bof_ = true;
};

} // namespace zel
