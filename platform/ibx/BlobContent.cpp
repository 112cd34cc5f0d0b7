/*
 * Moves whole blobs between memory and the database through FbClient. Reading turns the id bytes
 * into the engine's id, opens the blob and joins its pieces; writing creates a blob, feeds it the
 * content in pieces and returns the new id as bytes. Both keep the handle in a guard that cancels
 * the blob when an exception leaves before Close has succeeded.
 */
#include "platform/ibx/BlobContent.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/FbClient.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBTransaction.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr qsizetype LargestSegment = std::numeric_limits<unsigned short>::max();

ISC_QUAD IdOf(const QByteArray& bytes) {
    ISC_QUAD id{};
    // Checked before the copy, which would otherwise read past the end of a shorter array.
    if (bytes.size() != static_cast<qsizetype>(sizeof id))
        throw EIBError(QStringLiteral("Неверный идентификатор BLOB"));
    std::memcpy(&id, bytes.constData(), sizeof id);
    return id;
}

// Source and target of the same type and character set: the engine copies the bytes as they
// are, whatever the column's character set or the connection's.
QByteArray ParameterBlock(int subType, int characterSet) {
    // A version byte, then four items of tag, length 2 and value, low byte first: 17 bytes in all.
    // Subtype 1 is stored as 01 00.
    QByteArray block(1, static_cast<char>(isc_bpb_version1));
    for (const char item :
         {static_cast<char>(isc_bpb_source_type), static_cast<char>(isc_bpb_target_type)}) {
        block.append(item).append('\2');
        block.append(static_cast<char>(subType & 0xFF)).append(static_cast<char>(subType >> 8));
    }
    for (const char item :
         {static_cast<char>(isc_bpb_source_interp), static_cast<char>(isc_bpb_target_interp)}) {
        block.append(item).append('\2');
        block.append(static_cast<char>(characterSet & 0xFF)).append('\0');
    }
    return block;
}

// Gives the blob up on the way out of a failure.
class OpenBlob {
public:
    OpenBlob(const FbClient& client, isc_blob_handle handle) : client(client), handle(handle) {}
    ~OpenBlob() {
        // A successful CloseBlob has set the handle to 0, so nothing is cancelled after it.
        if (handle == 0)
            return;
        // An exception leaving a destructor ends the program.
        try {
            client.CancelBlob(handle);
        } catch (const EIBError&) {
            // Goes with its transaction.
        }
    }
    OpenBlob(const OpenBlob&) = delete;
    OpenBlob& operator=(const OpenBlob&) = delete;

    isc_blob_handle& Handle() { return handle; }
    void Close() { client.CloseBlob(handle); }

private:
    const FbClient& client;
    isc_blob_handle handle;
};

} // namespace

namespace BlobContent {

QByteArray Read(TIBDatabase& database, TIBTransaction& transaction, const QByteArray& id) {
    const FbClient& client = FbClient::Load();
    ISC_QUAD blobId = IdOf(id);
    OpenBlob blob(client, client.OpenBlob(database.Handle(), transaction.Handle(), blobId));
    QByteArray content;
    // GetSegment passes the size on as an unsigned short, so the buffer may not be larger than
    // this.
    QByteArray buffer(LargestSegment, '\0');
    while (const unsigned length = client.GetSegment(blob.Handle(), buffer))
        content.append(buffer.constData(), length);
    blob.Close();
    return content;
}

QByteArray Write(TIBDatabase& database, TIBTransaction& transaction, const QByteArray& content,
                 int subType, int characterSet) {
    const FbClient& client = FbClient::Load();
    ISC_QUAD blobId{};
    OpenBlob blob(client, client.CreateBlob(database.Handle(), transaction.Handle(), blobId,
                                            ParameterBlock(subType, characterSet)));
    // 150000 bytes go out as 65535, 65535 and 18930. Empty content sends no piece and still yields
    // a blob.
    for (qsizetype at = 0; at < content.size(); at += LargestSegment) {
        const qsizetype length = std::min(LargestSegment, content.size() - at);
        client.PutSegment(blob.Handle(), content.constData() + at,
                          static_cast<unsigned short>(length));
    }
    // Closed before the id is returned, so a failed close throws and the caller gets no id.
    blob.Close();
    return {reinterpret_cast<const char*>(&blobId), sizeof blobId};
}

} // namespace BlobContent
