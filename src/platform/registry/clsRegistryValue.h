#pragma once
// One entry of a registry value walk (clsRegistry::GetNextValueName).

#include <QString>
#include <cstdint>

class clsRegistryValue {
public:
  std::int32_t DataType() const { return dataType_; }
  void setDataType(std::int32_t t) { dataType_ = t; }
  QString Name() const { return name_; }
  void setName(const QString &n) { name_ = n; }
  // The walk stores the value's data as text.
  QString Value() const { return value_; }
  void setValue(const QString &v) { value_ = v; }
  void Clear() {
    dataType_ = 0;
    name_.clear();
    value_.clear();
  }

private:
  std::int32_t dataType_ = 0;
  QString name_;
  QString value_;
};
