#include "Common/Math/PerspectiveRect.h"

#include <algorithm>
#include <cmath>

using KRVVectorMath::ConvexPoly;
using KRVVectorMath::FloatPoint;
using KRVVectorMath::XY;
using KRVVectorMath::XYZ;

namespace {

bool isFinite(const XYZ& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

PerspectiveRect::PerspectiveRect(double width, double height, double distance, double angleY,
                                 double angleX, bool reflect) {
    init(width, height, distance, angleY, angleX, reflect);
}

void PerspectiveRect::init(double w, double h, double distance, double ay, double ax,
                           bool reflect) {
    m_matrix = Matrix4x4();
    if (!(w > 0 && h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return;
    const double m = std::max(w, h);
    const Matrix4x4 centre = Matrix4x4::Translation(XYZ(-w / 2, -h / 2, m * distance));
    Matrix4x4 M = Matrix4x4::SimpleProjection(1, 2) * centre * rotatedRect(w, h, ay, ax);
    const Matrix4x4 S = scaleIntoViewMtx(M, static_cast<int>(w), static_cast<int>(h));
    M = S * M;
    if (reflect) {
        M = rotatedRect(w, h, ay, ax);
        const XYZ v = M * XYZ(0, 0, 0);
        M = Matrix4x4::Translation(XYZ(0, 2 * v.y, 0)) * Matrix4x4::Scale(1, -1, 1) * M;
        M = S * Matrix4x4::SimpleProjection(1, 2) * centre * M;
    }
    M = M * Matrix4x4::Scale(1 / w, 1 / h, 1);
    // The projection divides by depth: a corner at or behind the eye has no finite image.
    for (const XYZ& corner : {XYZ(0, 0, 0), XYZ(w, 0, 0), XYZ(w, h, 0), XYZ(0, h, 0)}) {
        const Vector4 v = M * Vector4(corner);
        if (!(v.w > 0) || !isFinite(v.toXYZ()))
            return;
    }
    m_matrix = M;
}

Matrix4x4 PerspectiveRect::rotatedRect(double w, double h, double ay, double ax) {
    Matrix4x4 R = Matrix4x4::Scale(w, h, 1);
    const double hingeY = ax < 0 ? 0 : h;
    R = Matrix4x4::RotationX(ax, XYZ(0, hingeY, 0)) * R;
    const double hingeX = ay < 0 ? 0 : w;
    R = Matrix4x4::RotationY(ay, XYZ(hingeX, 0, 0)) * R;
    return R;
}

Matrix4x4 PerspectiveRect::scaleIntoViewMtx(const Matrix4x4& M, int viewWidth, int viewHeight) {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool first = true;
    for (const XYZ& corner : {XYZ(0, 0, 0), XYZ(1, 0, 0), XYZ(1, 1, 0), XYZ(0, 1, 0)}) {
        const XYZ p = M * corner;
        if (first) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            first = false;
        } else {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    // A square collapsed to a line or a point still gets a finite scale.
    const double dx = std::max(maxX - minX, 0.001);
    const double dy = std::max(maxY - minY, 0.001);
    const double W = viewWidth, H = viewHeight;
    const double s = std::min(W / dx, H / dy);
    float shift = 0;
    if (-W / 2 > minX * s)
        shift = static_cast<float>(-W / 2 - minX * s);
    if (maxX * s > W / 2)
        shift = static_cast<float>(W / 2 - maxX * s);
    const float halfW = static_cast<float>(W / 2);
    const float halfH = static_cast<float>(H / 2);
    const float tx = shift + halfW;
    const float ty = halfH + (-halfH - static_cast<float>(minY * s));
    return Matrix4x4::Translation(XYZ(tx, ty, 0)) * Matrix4x4::Scale(s, s, s);
}

Matrix4x4 PerspectiveRect::scaleIntoView(const Matrix4x4& M, int viewWidth, int viewHeight) {
    return scaleIntoViewMtx(M, viewWidth, viewHeight) * M;
}

XY PerspectiveRect::map(const XY& p) const {
    const Vector4 v = m_matrix * Vector4(p.x, p.y, 0, 1);
    return XY(v.x / v.w, v.y / v.w);
}

FloatPoint PerspectiveRect::map(const FloatPoint& p) const {
    const XY r = map(XY(p.x(), p.y()));
    return FloatPoint(static_cast<float>(r.x), static_cast<float>(r.y));
}

ConvexPoly PerspectiveRect::map(const ConvexPoly& poly) const {
    ConvexPoly out;
    for (int i = 0; i < poly.NumPoints(); ++i)
        out.AddPt(map(poly.Pt(i)));
    return out;
}

XY PerspectiveRect::unmap(const XY& p) const {
    const Matrix4x4 inverse = m_matrix.Inverse();
    const XYZ a = inverse * XYZ(p.x, p.y, 0);
    const XYZ b = inverse * XYZ(p.x, p.y, 1);
    // A view ray parallel to the picture plane never meets it; its near point is the answer.
    if (b.z == a.z)
        return XY(a.x, a.y);
    const double t = -a.z / (b.z - a.z);
    const XYZ hit = a + (b - a) * t;
    return XY(hit.x, hit.y);
}

FloatPoint PerspectiveRect::unmap(const FloatPoint& p) const {
    const XY r = unmap(XY(p.x(), p.y()));
    return FloatPoint(static_cast<float>(r.x), static_cast<float>(r.y));
}

ConvexPoly PerspectiveRect::unmap(const ConvexPoly& poly) const {
    ConvexPoly out;
    for (int i = 0; i < poly.NumPoints(); ++i)
        out.AddPt(unmap(poly.Pt(i)));
    return out;
}
