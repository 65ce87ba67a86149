#pragma once

#include "catalog/Lazy.h"
#include "records/AppModels.h"

#include <QByteArray>

#include <vector>

// Turns the bytes of one delivery into available-module records. Input that cannot be read gives
// an empty list; names, families, tooltips and pages always come from the catalog.
class IAvailableAppsParser
{
public:
    virtual ~IAvailableAppsParser() = default;
    virtual std::vector<AvailableAppModel> Parse(const QByteArray& bytes) = 0;
};

// The catalog's own format: the records of its "apps" array.
class DefaultAppsJsonParser : public IAvailableAppsParser
{
public:
    std::vector<AvailableAppModel> Parse(const QByteArray& bytes) override;
};

// The product-version XML file: one version for every catalogued "Parvel-III" module, taken from
// the catalog current at each call.
class ParvelIIIAppsXmlParser : public IAvailableAppsParser
{
public:
    // Bounds far above any real file, which is about a hundred bytes, three elements deep and
    // declares no entities: a document past them gives no records, read quickly and in little memory.
    // The reader's work can grow with the square of the size (it compares each attribute, and each
    // declared default, with every earlier one), so the size is bounded before it reads anything.
    static constexpr int MaxDocumentSize = 16 * 1024;
    static constexpr int MaxDepth = 64;
    // Characters one entity reference may expand to, nested references included.
    static constexpr int MaxEntityExpansion = 4096;
    // References ('&') a document that declares entities may hold: at most 1 Mi characters in all.
    static constexpr int MaxEntityReferences = 256;

    std::vector<AvailableAppModel> Parse(const QByteArray& bytes) override;
};

// The version JSON file: one version per module id, matched against the catalog as it was when the
// parser was made.
class ParvelDatAppsJsonParser : public IAvailableAppsParser
{
public:
    ParvelDatAppsJsonParser();

    std::vector<AvailableAppModel> Parse(const QByteArray& bytes) override;

private:
    Lazy<AvailableAppSet> catalogApps;
};
