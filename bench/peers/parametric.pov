// The peer: POV-Ray's own Parametric() macro (meshmaker.inc) builds the mesh
// of y = 2*sin(x) + z^2 over -1..1 in x and z, Cells by Cells grid cells, and
// writes it as a mesh2 to parametric_CELLS.inc in the current directory (the
// name must not be MeshFile: the macro uses that identifier for the file).
//
//   povray +Iparametric.pov +W1 +H1 -D Declare=Cells=100
//
// Parametric() parses an existing mesh file instead of building the mesh:
// delete parametric_CELLS.inc before each run.
#version 3.7;
global_settings { assumed_gamma 1.0 }

#ifndef (Cells) #declare Cells = 100; #end
#declare PeerMesh = concat("parametric_", str(Cells, 0, 0), ".inc");

#include "meshmaker.inc"

// u runs along x, v along z; the surface point is <u, f(u, v), v>.
#declare SurfaceX = function(u, v) { u }
#declare SurfaceY = function(u, v) { 2 * sin(u) + v * v }
#declare SurfaceZ = function(u, v) { v }

camera { location <1, 2, -2> look_at <0, 0, 0> }
light_source { <0, 3, -1.4> color rgb 1 }

object {
  Parametric(SurfaceX, SurfaceY, SurfaceZ, <-1, -1>, <1, 1>, Cells, Cells, PeerMesh)
  pigment { color rgb 1 }
  finish { ambient 0.3 diffuse 0.7 phong 1 }
}
