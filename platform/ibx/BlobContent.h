#pragma once

#include <QByteArray>

class TIBDatabase;
class TIBTransaction;

// The content of a blob, read or written whole in a transaction of its connection, as it is:
// no filter and no conversion of its character set. A blob is named by its id's eight bytes,
// as a column or parameter holds them. Failures raise EIBError with the library's text.
namespace BlobContent {

QByteArray Read(TIBDatabase& database, TIBTransaction& transaction, const QByteArray& id);
// A new blob of the blob subtype and character set given, holding `content`; its id.
QByteArray Write(TIBDatabase& database, TIBTransaction& transaction, const QByteArray& content,
                 int subType, int characterSet);

} // namespace BlobContent
