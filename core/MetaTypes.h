#ifndef PARLIX_METATYPES_H
#define PARLIX_METATYPES_H

// Registration of the shared records with Qt's meta-type system. The
// records named at load are registered while the module loads; the
// transfer records by the transfer manager when it starts.
class MetaTypes
{
public:
    MetaTypes() = delete;

    // The records registered at load; the ids are those Qt gives back.
    static void registerLoadTypes();
    // HttpRequestData, CFileTransResultData and FileTransferData.
    static void registerTransferTypes();
};

#endif
