#pragma once

#include "Common/Math/ConvexPoly.h"
#include "Common/Math/FloatPoint.h"
#include "Common/Math/Matrix4x4.h"
#include "Common/Math/XY.h"

// The flat rectangle of a picture tilted in space, seen in perspective and fitted back into a
// box the picture's size, optionally as its own reflection. Picture coordinates run 0...width
// and 0...height, y up; angles are radians.
class PerspectiveRect {
public:
    PerspectiveRect(double width, double height, double distance, double angleY, double angleX,
                    bool reflect);

    // Rebuilds the transform. A picture without area, or a view that puts a corner at or
    // behind the eye (a distance of 0), has no perspective: the transform stays the identity.
    void init(double width, double height, double distance, double angleY, double angleX,
              bool reflect);

    KRVVectorMath::XY map(const KRVVectorMath::XY& p) const;
    KRVVectorMath::FloatPoint map(const KRVVectorMath::FloatPoint& p) const;
    KRVVectorMath::ConvexPoly map(const KRVVectorMath::ConvexPoly& poly) const;
    // Back onto the picture plane z = 0.
    KRVVectorMath::XY unmap(const KRVVectorMath::XY& p) const;
    KRVVectorMath::FloatPoint unmap(const KRVVectorMath::FloatPoint& p) const;
    KRVVectorMath::ConvexPoly unmap(const KRVVectorMath::ConvexPoly& poly) const;

    const Matrix4x4& matrix() const { return m_matrix; }

    // The tilt: the unit square scaled to width x height, turned about the edge on the side
    // of each angle's sign.
    static Matrix4x4 rotatedRect(double width, double height, double angleY, double angleX);
    // The matrix that fits the transformed unit square into a view of the given size, its
    // lowest point on y = 0.
    static Matrix4x4 scaleIntoViewMtx(const Matrix4x4& matrix, int viewWidth, int viewHeight);
    static Matrix4x4 scaleIntoView(const Matrix4x4& matrix, int viewWidth, int viewHeight);

private:
    Matrix4x4 m_matrix;
};
