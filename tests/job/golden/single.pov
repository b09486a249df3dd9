// This scene was created using Quorvath`s HILLCAST 2.1
// formula: 2*sin(x)+z^2

#include "colors.inc"
#include "single.inc"

camera
	{
	location <1.00, 2, -2.00>
	look_at <0.00, 0.00, 0.00>
	}

light_source
	{
	<0.00, 3, -5.00>
	color White
	}

object
{
	single
	pigment
	{
		color White
	}
	finish
	{
		ambient 0.3
		diffuse 0.7
		phong 1
	}
}
