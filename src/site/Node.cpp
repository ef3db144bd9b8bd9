/*
 * Builds site objects from a document's defaults and clears their banners once the expiry period
 * has passed. A node's CDocInfo is always built first with the seven shared defaults, and
 * CopyDefaults adds the per-object ones for a node made with a document.
 */
#include "site/Node.h"

#include "site/DocProperties.h"

namespace folio {

CDocInfo::CDocInfo(const CDocProperties& d)
    : m_strBgBitmap(),
      m_nExpireDays(0),
      m_bConstruction(d.m_bConstruction),
      m_strTemplate(d.m_strTemplate),
      m_bUpdated(d.m_bUpdated),
      m_bNew(0),
      m_crText(d.m_crText),
      m_crBackground(d.m_crBackground),
      m_crLink(d.m_crLink),
      m_crVisitedLink(d.m_crVisitedLink) {}

void CDocInfo::CopyDefaults(const CDocProperties& d) {
    m_strBgBitmap = d.m_strBgBitmap;
    m_nExpireDays = d.m_nExpireDays;
    m_strIcon = d.m_strImage;
    m_strLineImage = d.m_strLineImage;
    m_bConstruction = d.m_bConstruction;
    m_strTemplate = d.m_strTemplate;
    m_bUpdated = d.m_bUpdated;
    m_bNew = d.m_bNew;
    m_crText = d.m_crText;
    m_crBackground = d.m_crBackground;
    m_crLink = d.m_crLink;
    m_crVisitedLink = d.m_crVisitedLink;
}

CNode::CNode(const CDocProperties& defaults, bool withDocument) : m_Info(defaults) {
    // The initializer has already taken the shared values; this adds the five per-object ones.
    if (withDocument) m_Info.CopyDefaults(defaults);
}

std::optional<std::int32_t> CNode::BannerDeadline() const {
    // Expiry 7 and stamp 1000 give 7 * 86400 + 1000 = 605800; the sum wraps modulo 2^32 before
    // becoming signed.
    if (m_Info.m_nExpireDays == 0) return std::nullopt;
    // 32-bit wrap-around, as the original computed it; done unsigned to stay defined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_Info.m_nExpireDays) *
                                         static_cast<std::uint32_t>(kSecondsPerDay) +
                                     static_cast<std::uint32_t>(m_tStamp));
}

void CNode::ApplyBannerExpiry(std::int32_t now) {
    const std::optional<std::int32_t> end = BannerDeadline();
    // Strictly after: at the deadline itself the banners stay.
    if (end && now > *end) {
        m_Info.m_bNew = 0;
        m_Info.m_bConstruction = 0;
        m_Info.m_bUpdated = 0;
    }
}

std::unique_ptr<CNode> NewObjectNode(const CDocProperties& defaults, std::int32_t type,
                                     std::int32_t now) {
    auto node = std::make_unique<CNode>(defaults, true);
    node->m_nType = type;
    node->m_tStamp = now;
    // Only a link gets the two-line name; other kinds keep "Untitled".
    if (type == NODE_LINK) node->m_strName = kNewLinkName;
    return node;
}

std::unique_ptr<CNode> NewRootNode(const CDocProperties& defaults, std::int32_t now) {
    auto node = std::make_unique<CNode>(defaults, false);
    node->m_tStamp = now;
    return node;
}

}  // namespace folio
