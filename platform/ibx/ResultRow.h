#pragma once

#include "platform/ibx/TField.h"

#include <cstddef>
#include <ibase.h>
#include <vector>

// The output side of a prepared select: the descriptor the client library describes its
// columns into, and the buffer one row is fetched into.
class ResultRow {
public:
    // `blobs` is where the row's blob columns are read.
    explicit ResultRow(TField::BlobSource blobs);

    XSQLDA* Descriptor() { return reinterpret_cast<XSQLDA*>(descriptor.data()); }
    const XSQLDA* Descriptor() const { return reinterpret_cast<const XSQLDA*>(descriptor.data()); }
    int ColumnCount() const { return Descriptor()->sqld; }

    // Grows the descriptor to the number of columns a prepare reported; true when it grew
    // and so has to be described again.
    bool FitColumns();
    // Points every described column at its own part of the row buffer.
    void BindBuffers();
    // Whether the last fetch delivered a row; without one every field reads as NULL.
    void SetFetched(bool fetched) { hasRow = fetched; }
    bool Fetched() const { return hasRow; }

    // The column at `index`, from 0, in the order of the select.
    TField Field(int index) const;
    // The column called `name` in the result (its alias where it has one), compared without
    // regard to case.
    TField FieldByName(const QString& name) const;

private:
    void Allocate(int columns);

    std::vector<std::max_align_t> descriptor;
    std::vector<std::max_align_t> buffer;
    std::vector<ISC_SHORT> nullIndicators;
    TField::BlobSource blobs;
    bool hasRow = false;
};
