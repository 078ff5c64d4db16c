/*
 * Keeps a snapshot of the display monitors and answers which of them suits a point or rectangle
 * and what its working area is. The queries refill the snapshot only while it is empty, so a
 * changed screen layout needs a call of Update. GetWorkArea reads the system's list afresh through
 * the stored handle.
 */
#include "fundal/console/CMonitors.h"

#include <algorithm>
#include <vector>

CMonitors::CMonitors() : m_Nombre(0), m_hMonitor{}, m_Rect{}
{
    Update();
}

int CMonitors::Update()
{
    const std::vector<sys::Monitor> liste = sys::monitors();
    m_Nombre = static_cast<int>(std::min<std::size_t>(liste.size(), kMax));
    for (int i = 0; i < m_Nombre; ++i) {
        m_hMonitor[i] = static_cast<std::uintptr_t>(i) + 1;
        m_Rect[i] = liste[i].bounds;
    }
    return m_Nombre;
}

int CMonitors::GetBestMonitor(sys::Point point, int* inside)
{
    if (m_Nombre <= 0) Update();
    int dedans = 1, meilleur = 0;
    if (m_Nombre >= 2) {
        dedans = 0;
        long long score = -65536;
        for (int i = 0; i < m_Nombre; ++i) {
            const sys::Rect& r = m_Rect[i];
            // Each term is negative outside the bounds: with x bounds 0 to 100, x = 130 adds
            // min(130, -30) = -30, so a sum of 0 means inside.
            long long s = 0;
            if (point.x < r.left || point.x > r.right) s += std::min(point.x - r.left, r.right - point.x);
            if (point.y < r.top || point.y > r.bottom) s += std::min(point.y - r.top, r.bottom - point.y);
            if (s > score) {
                score = s;
                meilleur = i;
            }
            if (s >= 0) {
                dedans = 1;
                break;
            }
        }
    }
    if (inside) *inside = dedans;
    return meilleur;
}

int CMonitors::GetBestMonitor(const sys::Rect& rect, int* inside)
{
    return GetBestMonitor(sys::Point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, inside);
}

sys::Rect CMonitors::GetWorkArea(int n)
{
    if (m_Nombre <= 0) Update();
    sys::Rect zone{0, 0, 600, 600};
    if (m_Nombre <= 0) return zone;
    n %= m_Nombre;
    // The sign survives % in C++: with 3 monitors, -1 stays -1 and becomes 2 here.
    if (n < 0) n += m_Nombre;
    const std::vector<sys::Monitor> liste = sys::monitors();
    const std::uintptr_t h = m_hMonitor[n];
    if (h >= 1 && h <= liste.size()) zone = liste[h - 1].work;
    return zone;
}
