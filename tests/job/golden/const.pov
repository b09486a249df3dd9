// This scene was created using Quorvath`s HILLCAST 2.1
// formula: 1

#include "colors.inc"
#include "const.inc"

camera
	{
	location <1.00, 2, -0.50>
	look_at <0.50, 1.00, 0.50>
	}

light_source
	{
	<0.50, 3, -1.00>
	color White
	}

object
{
	const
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
