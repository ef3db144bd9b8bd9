// The records of the five small dialogs: the caller presets them, runs the dialog and reads
// them back after OK. None keeps anything between uses.
#pragma once

#include <string>

namespace folio {

// "Insert new object": the tag of the new object and where it goes.
struct CInsertObjectDlg {
    int m_nAllowed = 7;    // bit 0 "As child", bit 1 "Before", bit 2 "After"
    std::string m_strTag;  // at most 63 characters
    int m_nPosition = 0;   // POS_CHILD
};

// "Select type of object": the kind an object becomes.
struct CObjectTypeDlg {
    int m_nAllowed = 7;  // bit 0 "New page", bit 1 "Paragraph", bit 2 "Link"
    int m_nType = -1;    // -1: nothing chosen
};

// "Insert Object at position": where a dropped object goes.
struct CInsertPositionDlg {
    int m_nAllowed = 7;
    int m_nPosition = -1;
};

// "Insert Link Reference": the parts of a link tag.
struct CLinkDlg {
    std::string m_strReference;
    std::string m_strDescription;
};

// "Insert an Image into the text": the picture of an image tag.
struct CImageDlg {
    std::string m_strFileName;
    std::string m_strAltText;  // "Alternative text"; ALT is written only when it is not empty
};

}  // namespace folio
