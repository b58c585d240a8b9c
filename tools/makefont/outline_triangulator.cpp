// Triangulation of flattened glyph outlines: polygons with holes, non-zero winding.
//
// Contours are cleaned of duplicate and collinear points, classified into outer
// boundaries and holes by their winding numbers (from orientation and containment),
// each hole is bridged into its enclosing outer boundary through a visible vertex, and
// the resulting weakly simple polygons are ear-clipped. Bridges duplicate two vertices,
// so the ear test ignores points coinciding with the ear's corners and instead checks
// that the ear lies within its corners' interior sectors. Outlines whose contours cross
// or lie on each other (overlapping components), and any the clipper cannot finish,
// are filled slab by slab instead.
#include "tools/makefont/outline_triangulator.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zep::makefont {

namespace {

// Relative tolerance for collinearity: |cross| against the squared edge lengths.
constexpr double kCollinear = 1e-12;

double Cross(const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double Dist2(const Point2& a, const Point2& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

struct Node {
    uint32_t index;  // into the flattened point list
    int prev, next;
};

class Triangulator {
public:
    Triangulator(const std::vector<Contour>& contours, std::vector<Point2>& points, std::vector<uint32_t>& out)
        : out_(out), points_(points) {
        for (const Contour& c : contours)
            for (const Point2& p : c) points_.push_back(p);
        double size = 0;
        for (const Point2& p : points_) size = std::max({size, std::fabs(p.x), std::fabs(p.y)});
        samePoint2_ = (size * 1e-10) * (size * 1e-10);
        uint32_t first = 0;
        for (const Contour& c : contours) {
            if (c.size() >= 3) {
                const int start = int(nodes_.size());
                for (size_t i = 0; i < c.size(); ++i)
                    nodes_.push_back({uint32_t(first + i), start + int((i + c.size() - 1) % c.size()),
                                      start + int((i + 1) % c.size())});
                const int ring = Clean(start);
                if (ring >= 0) rings_.push_back(ring);
            }
            first += uint32_t(c.size());
        }
        // The cleaned outline, kept apart from the rings that bridging and clipping rework.
        for (int ring : rings_) {
            int p = ring;
            do {
                edges_.push_back({nodes_[p].index, nodes_[Next(p)].index});
                p = Next(p);
            } while (p != ring);
        }
    }

    std::string Run() {
        if (Crossing()) return SlabFill();
        const size_t n = rings_.size();
        std::vector<double> area(n);
        for (size_t i = 0; i < n; ++i) area[i] = RingArea(rings_[i]);
        // contains[i][j]: ring j lies inside ring i.
        std::vector<std::vector<bool>> contains(n, std::vector<bool>(n, false));
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                if (i != j && BoxesMeet(rings_[i], rings_[j])) {
                    const int inside = RingInside(rings_[j], rings_[i]);
                    // No clear answer: contours on each other or crossing where they touch.
                    if (inside < 0 || (inside == 1 && std::fabs(area[j]) > std::fabs(area[i]))) return SlabFill();
                    contains[i][j] = inside == 1;
                }
        // Winding numbers just outside and just inside each ring decide what it bounds.
        std::vector<int> role(n, 0);  // 1 outer boundary, -1 hole, 0 no boundary of the fill
        for (size_t j = 0; j < n; ++j) {
            int outside = 0;
            for (size_t i = 0; i < n; ++i)
                if (contains[i][j]) outside += area[i] > 0 ? 1 : -1;
            const int inside = outside + (area[j] > 0 ? 1 : -1);
            if (outside == 0 && inside != 0) role[j] = 1;
            if (outside != 0 && inside == 0) role[j] = -1;
        }
        std::vector<std::vector<size_t>> holes(n);
        for (size_t j = 0; j < n; ++j) {
            if (role[j] != -1) continue;
            size_t best = n;
            for (size_t i = 0; i < n; ++i)
                if (role[i] == 1 && contains[i][j] && (best == n || std::fabs(area[i]) < std::fabs(area[best]))) best = i;
            if (best == n) return SlabFill();
            holes[best].push_back(j);
        }
        for (size_t i = 0; i < n; ++i) {
            if (role[i] != 1) continue;
            if (area[i] < 0) Reverse(rings_[i]);
            for (size_t h : holes[i])
                if (area[h] > 0) Reverse(rings_[h]);
            std::sort(holes[i].begin(), holes[i].end(), [&](size_t a, size_t b) { return MaxX(rings_[a]) > MaxX(rings_[b]); });
            int ring = rings_[i];
            for (size_t k = 0; k < holes[i].size(); ++k) {
                std::vector<int> others;
                for (size_t m = k + 1; m < holes[i].size(); ++m) others.push_back(rings_[holes[i][m]]);
                if (!Bridge(ring, rings_[holes[i][k]], others)) return SlabFill();
            }
            ring = Clean(ring);
            if (ring >= 0 && !EarClip(ring)) return SlabFill();
        }
        return "";
    }

private:
    const Point2& P(int node) const { return points_[nodes_[node].index]; }
    int Prev(int node) const { return nodes_[node].prev; }
    int Next(int node) const { return nodes_[node].next; }
    bool Same(int a, int b) const { return Same(P(a), P(b)); }
    bool Same(const Point2& a, const Point2& b) const { return Dist2(a, b) <= samePoint2_; }

    void Unlink(int node) {
        nodes_[Prev(node)].next = Next(node);
        nodes_[Next(node)].prev = Prev(node);
    }

    int Size(int ring) const {
        int n = 0, p = ring;
        do {
            ++n;
            p = Next(p);
        } while (p != ring);
        return n;
    }

    // A vertex that adds nothing to the area: on its neighbours' line or at a neighbour.
    bool Degenerate(int node) const {
        const Point2 &a = P(Prev(node)), &b = P(node), &c = P(Next(node));
        if (Same(node, Next(node)) || Same(node, Prev(node))) return true;
        return std::fabs(Cross(a, b, c)) <= kCollinear * (Dist2(a, b) + Dist2(b, c));
    }

    // Drops degenerate vertices; the ring's remaining node, or -1 once fewer than 3 remain.
    int Clean(int ring) {
        int size = Size(ring);
        int p = ring, sinceRemoval = 0;
        while (size >= 3 && sinceRemoval < size) {
            if (Degenerate(p)) {
                const int prev = Prev(p);
                Unlink(p);
                --size;
                p = prev;  // its own neighbourhood changed
                sinceRemoval = 0;
            } else {
                p = Next(p);
                ++sinceRemoval;
            }
        }
        return size >= 3 ? p : -1;
    }

    double RingArea(int ring) const {
        double a = 0;
        int p = ring;
        do {
            const Point2 &u = P(p), &v = P(Next(p));
            a += u.x * v.y - v.x * u.y;
            p = Next(p);
        } while (p != ring);
        return a / 2;
    }

    double MaxX(int ring) const {
        double x = P(ring).x;
        for (int p = Next(ring); p != ring; p = Next(p)) x = std::max(x, P(p).x);
        return x;
    }

    void Reverse(int ring) {
        int p = ring;
        do {
            std::swap(nodes_[p].prev, nodes_[p].next);
            p = nodes_[p].prev;  // the old next
        } while (p != ring);
    }

    // 1 inside, 0 outside, -1 on the boundary of ring.
    int PointInRing(const Point2& q, int ring) const {
        bool inside = false;
        int p = ring;
        do {
            const Point2 &a = P(p), &b = P(Next(p));
            const double cr = Cross(a, b, q);
            if (std::fabs(cr) <= kCollinear * (Dist2(a, b) + Dist2(a, q)) + samePoint2_ &&
                q.x >= std::min(a.x, b.x) - 1e-12 && q.x <= std::max(a.x, b.x) + 1e-12 &&
                q.y >= std::min(a.y, b.y) - 1e-12 && q.y <= std::max(a.y, b.y) + 1e-12)
                return -1;
            if ((a.y > q.y) != (b.y > q.y)) {
                const double x = a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x > q.x) inside = !inside;
            }
            p = Next(p);
        } while (p != ring);
        return inside ? 1 : 0;
    }

    // Whether ring `inner` lies inside `outer`: 1 inside, 0 outside, and -1 when that is
    // no answer, as all of inner lies on outer or its vertices lie on both sides (rings
    // crossing where they touch).
    int RingInside(int inner, int outer) const {
        int in = 0, out = 0;
        int p = inner;
        do {
            const int r = PointInRing(P(p), outer);
            in += r == 1;
            out += r == 0;
            p = Next(p);
        } while (p != inner);
        if (in > 0 && out > 0) return -1;
        return in > 0 ? 1 : out > 0 ? 0 : -1;
    }

    bool BoxesMeet(int a, int b) const {
        auto box = [&](int ring, double r[4]) {
            r[0] = r[2] = P(ring).x;
            r[1] = r[3] = P(ring).y;
            for (int p = Next(ring); p != ring; p = Next(p)) {
                r[0] = std::min(r[0], P(p).x), r[1] = std::min(r[1], P(p).y);
                r[2] = std::max(r[2], P(p).x), r[3] = std::max(r[3], P(p).y);
            }
        };
        double u[4], v[4];
        box(a, u);
        box(b, v);
        return u[0] <= v[2] && v[0] <= u[2] && u[1] <= v[3] && v[1] <= u[3];
    }

    static bool ProperlyCross(const Point2& p, const Point2& q, const Point2& a, const Point2& b) {
        const double o1 = Cross(p, q, a), o2 = Cross(p, q, b), o3 = Cross(a, b, p), o4 = Cross(a, b, q);
        return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
    }

    bool Crossing() const {
        for (size_t i = 0; i < edges_.size(); ++i) {
            const Point2 &a = points_[edges_[i].first], &b = points_[edges_[i].second];
            for (size_t j = i + 1; j < edges_.size(); ++j) {
                const Point2 &c = points_[edges_[j].first], &d = points_[edges_[j].second];
                if (std::max(c.x, d.x) < std::min(a.x, b.x) || std::min(c.x, d.x) > std::max(a.x, b.x) ||
                    std::max(c.y, d.y) < std::min(a.y, b.y) || std::min(c.y, d.y) > std::max(a.y, b.y))
                    continue;
                if (ProperlyCross(a, b, c, d) && !Same(a, c) && !Same(a, d) && !Same(b, c) && !Same(b, d)) return true;
            }
        }
        return false;
    }

    // Crossing contours (overlapping components): cut the plane into horizontal slabs
    // at every vertex and crossing, within which no edges cross, and fill the spans of
    // non-zero winding with trapezoids. More triangles and new vertices, but exact.
    std::string SlabFill() {
        out_.clear();
        struct Edge {
            Point2 lo, hi;  // lo.y < hi.y
            int dir;        // +1 upwards
            double At(double y) const { return lo.x + (y - lo.y) * (hi.x - lo.x) / (hi.y - lo.y); }
        };
        std::vector<Edge> edges;
        std::vector<double> ys;
        for (const auto& [from, to] : edges_) {
            const Point2 a = points_[from], b = points_[to];
            ys.push_back(a.y);
            if (a.y < b.y) edges.push_back({a, b, 1});
            if (a.y > b.y) edges.push_back({b, a, -1});
        }
        for (size_t i = 0; i < edges.size(); ++i)
            for (size_t j = i + 1; j < edges.size(); ++j) {
                const Edge &e = edges[i], &f = edges[j];
                if (!ProperlyCross(e.lo, e.hi, f.lo, f.hi)) continue;
                const double d = Cross(Point2{0, 0}, {e.hi.x - e.lo.x, e.hi.y - e.lo.y}, {f.hi.x - f.lo.x, f.hi.y - f.lo.y});
                const double t = Cross(Point2{0, 0}, {f.lo.x - e.lo.x, f.lo.y - e.lo.y}, {f.hi.x - f.lo.x, f.hi.y - f.lo.y}) / d;
                ys.push_back(e.lo.y + t * (e.hi.y - e.lo.y));
            }
        std::sort(ys.begin(), ys.end());
        const double minGap = std::sqrt(samePoint2_) * 10;
        std::vector<double> cuts;
        for (double y : ys)
            if (cuts.empty() || y - cuts.back() > minGap) cuts.push_back(y);
        auto vertex = [&](double x, double y) {
            points_.push_back({x, y});
            return uint32_t(points_.size() - 1);
        };
        struct Span {
            double x;
            int dir;
        };
        for (size_t k = 0; k + 1 < cuts.size(); ++k) {
            const double y0 = cuts[k], y1 = cuts[k + 1], ym = (y0 + y1) / 2;
            std::vector<std::pair<double, const Edge*>> active;
            for (const Edge& e : edges)
                if (e.lo.y < ym && e.hi.y > ym) active.push_back({e.At(ym), &e});
            std::sort(active.begin(), active.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            int winding = 0;
            const Edge* left = nullptr;
            double l0 = 0, l1 = 0;
            for (const auto& [xm, e] : active) {
                const int before = winding;
                winding += e->dir;
                if (before == 0 && winding != 0) {
                    left = e;
                    l0 = e->At(y0);
                    l1 = e->At(y1);
                } else if (before != 0 && winding == 0 && left) {
                    const double r0 = std::max(l0, e->At(y0)), r1 = std::max(l1, e->At(y1));
                    const bool bottom = r0 - l0 > minGap, top = r1 - l1 > minGap;
                    if (!bottom && !top) continue;
                    const uint32_t a = vertex(l0, y0), d = vertex(l1, y1);
                    if (bottom && top) {
                        const uint32_t b = vertex(r0, y0), c = vertex(r1, y1);
                        out_.insert(out_.end(), {a, b, c, a, c, d});
                    } else if (bottom) {
                        out_.insert(out_.end(), {a, vertex(r0, y0), d});
                    } else {
                        out_.insert(out_.end(), {a, vertex(r1, y1), d});
                    }
                }
            }
        }
        return "";
    }

    // Whether direction node -> q leaves node into the ring's interior (on the left).
    bool LocallyInside(int node, const Point2& q) const {
        const Point2 &a = P(Prev(node)), &b = P(node), &c = P(Next(node));
        if (Cross(a, b, c) >= 0) return Cross(a, b, q) > 0 && Cross(b, c, q) > 0;
        return Cross(a, b, q) > 0 || Cross(b, c, q) > 0;
    }

    // Whether segment p-q meets any edge of ring other than at p's or q's position,
    // or passes through one of its vertices.
    bool Blocked(const Point2& p, const Point2& q, int ring) const {
        const double len2 = Dist2(p, q);
        int e = ring;
        do {
            const Point2 &a = P(e), &b = P(Next(e));
            if (ProperlyCross(p, q, a, b)) return true;
            if (Dist2(a, p) > samePoint2_ && Dist2(a, q) > samePoint2_ &&
                std::fabs(Cross(p, q, a)) <= kCollinear * (len2 + Dist2(p, a))) {
                const double t = ((a.x - p.x) * (q.x - p.x) + (a.y - p.y) * (q.y - p.y)) / len2;
                if (t > 0 && t < 1) return true;
            }
            e = Next(e);
        } while (e != ring);
        return false;
    }

    // Joins `hole` (clockwise) into `ring` (counter-clockwise) through a pair of
    // mutually visible vertices; `others` are the holes still to join.
    bool Bridge(int ring, int hole, const std::vector<int>& others) {
        int m = hole;
        for (int p = Next(hole); p != hole; p = Next(p))
            if (P(p).x > P(m).x || (P(p).x == P(m).x && P(p).y > P(m).y)) m = p;
        const Point2 pm = P(m);
        std::vector<int> candidates;
        int p = ring;
        do {
            candidates.push_back(p);
            p = Next(p);
        } while (p != ring);
        std::sort(candidates.begin(), candidates.end(),
                  [&](int a, int b) { return Dist2(P(a), pm) < Dist2(P(b), pm); });
        for (int v : candidates) {
            const Point2 pv = P(v);
            if (Dist2(pv, pm) <= samePoint2_) continue;
            if (!LocallyInside(v, pm) || !LocallyInside(m, pv)) continue;
            if (Blocked(pv, pm, ring) || Blocked(pv, pm, hole)) continue;
            bool free = true;
            for (int o : others) free = free && !Blocked(pv, pm, o);
            if (!free) continue;
            const int v2 = int(nodes_.size()), m2 = v2 + 1;
            const int vn = Next(v), mp = Prev(m);
            nodes_.push_back({nodes_[v].index, m2, vn});
            nodes_.push_back({nodes_[m].index, mp, v2});
            nodes_[v].next = m;
            nodes_[m].prev = v;
            nodes_[mp].next = m2;
            nodes_[vn].prev = v2;
            return true;
        }
        return false;
    }

    bool InTriangle(const Point2& q, const Point2& a, const Point2& b, const Point2& c, bool strict) const {
        const double d1 = Cross(a, b, q), d2 = Cross(b, c, q), d3 = Cross(c, a, q);
        return strict ? d1 > 0 && d2 > 0 && d3 > 0 : d1 >= 0 && d2 >= 0 && d3 >= 0;
    }

    bool IsEar(int b, bool strict) const {
        const int a = Prev(b), c = Next(b);
        const Point2 &pa = P(a), &pb = P(b), &pc = P(c);
        if (Cross(pa, pb, pc) <= kCollinear * (Dist2(pa, pb) + Dist2(pb, pc))) return false;
        // The ear must lie within the interior sectors at a and c (bridged vertices have
        // twins whose sectors are elsewhere).
        const Point2 &pap = P(Prev(a)), &pcn = P(Next(c));
        if (Cross(pap, pa, pb) >= 0 && Cross(pap, pa, pc) < -kCollinear * (Dist2(pap, pa) + Dist2(pa, pc))) return false;
        if (Cross(pb, pc, pcn) >= 0 && Cross(pc, pcn, pa) < -kCollinear * (Dist2(pc, pcn) + Dist2(pc, pa))) return false;
        const double minX = std::min({pa.x, pb.x, pc.x}), maxX = std::max({pa.x, pb.x, pc.x});
        const double minY = std::min({pa.y, pb.y, pc.y}), maxY = std::max({pa.y, pb.y, pc.y});
        for (int p = Next(c); p != a; p = Next(p)) {
            const Point2& q = P(p);
            if (q.x < minX || q.x > maxX || q.y < minY || q.y > maxY) continue;
            if (Same(p, a) || Same(p, b) || Same(p, c)) continue;
            if (InTriangle(q, pa, pb, pc, strict)) return false;
        }
        return true;
    }

    bool EarClip(int ring) {
        int size = Size(ring);
        int b = ring, stall = 0;
        bool strict = false;
        while (size > 3) {
            if (IsEar(b, strict)) {
                const int a = Prev(b), c = Next(b);
                out_.insert(out_.end(), {nodes_[a].index, nodes_[b].index, nodes_[c].index});
                Unlink(b);
                --size;
                // Clipping can leave the neighbours straight or doubled back.
                int q = c;
                bool changed = true;
                while (changed && size > 3) {
                    changed = false;
                    if (Degenerate(q)) {
                        const int next = Next(q);
                        Unlink(q);
                        --size;
                        q = next;
                        changed = true;
                    } else if (Degenerate(Prev(q))) {
                        Unlink(Prev(q));
                        --size;
                        changed = true;
                    }
                }
                b = q;
                stall = 0;
                strict = false;
                continue;
            }
            b = Next(b);
            if (++stall > size) {
                if (strict) return false;
                strict = true;
                stall = 0;
            }
        }
        const int a = Prev(b), c = Next(b);
        if (Cross(P(a), P(b), P(c)) > 0) out_.insert(out_.end(), {nodes_[a].index, nodes_[b].index, nodes_[c].index});
        return true;
    }

    std::vector<uint32_t>& out_;
    std::vector<Point2>& points_;
    std::vector<Node> nodes_;
    std::vector<int> rings_;
    std::vector<std::pair<uint32_t, uint32_t>> edges_;
    double samePoint2_ = 0;
};

}  // namespace

double SignedArea(const Contour& contour) {
    double a = 0;
    for (size_t i = 0; i < contour.size(); ++i) {
        const Point2 &u = contour[i], &v = contour[(i + 1) % contour.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

std::string TriangulateOutline(const std::vector<Contour>& contours, std::vector<Point2>& vertices,
                               std::vector<uint32_t>& triangles) {
    vertices.clear();
    triangles.clear();
    return Triangulator(contours, vertices, triangles).Run();
}

}  // namespace zep::makefont
